#pragma once
// The editor's one window: the map view, the Insert menu, the property panel, and opening and
// saving map files.
#include <QMainWindow>
#include <string>

#include "platform/app/dialogs.h"
#include "platform/xml/xml_document.h"

class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QScrollBar;
class QStatusBar;
class QToolBar;

namespace cindrel {

class TPaintBox;

class TForm1 : public QMainWindow {
public:
    // Builds the window and runs FormCreate, which reads "Object_Properties.xml" from
    // programFolder (ending in '/'; the folder of the running program by default).
    explicit TForm1(std::string programFolder = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Components.
    QToolBar* ToolBar1;
    QStatusBar* StatusBar1;
    QFrame* Properties;
    QFrame* Panel2;
    TPaintBox* Box;
    QScrollBar* ScrollBar1;
    QScrollBar* ScrollBar2;
    QMenuBar* MainMenu1;
    QMenu* Datei1;
    QAction* Oeffnen1;
    QAction* Speichern1;
    QAction* Speichernunter1;
    QMenu* Einfgen1;
    QAction* Nebel1;
    QAction* Asteroiden1;
    QAction* Startposition1;
    QAction* Erz1;
    vxapp::TFileDialog OpenDialog1;
    vxapp::TFileDialog SaveDialog1;
    TECXMLParser XML;                   // the open map
    TECXMLParser XML_ObjectProperties;  // the property catalogue

    // The object kind armed by the Insert menu, or empty.
    std::string PendingKind;
    // The map element the property panel shows, or none.
    TXMLItem* SelectedObject = nullptr;
    // Top of the next property row, in pixels.
    int PropertyTop = 0;
    // The user's decimal separator, taken from the locale at start.
    std::string DecimalSeparator;
    // The file last opened or saved, which "Speichern" writes; empty for a new map.
    std::string FileName;

    // Event handlers.
    void FormCreate();
    void Oeffnen1Click();
    void Speichern1Click();
    void Speichernunter1Click();
    void Nebel1Click() { Arm("Nebula"); }
    void Asteroiden1Click() { Arm("Asteroid"); }
    void Startposition1Click() { Arm("Start"); }
    void Erz1Click() { Arm("Ore"); }
    void BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void BoxPaint();

    // The property panel.
    void GetProperties();
    void ClearProperties();
    void AddProperty(const TXMLItem& item, const std::string& value);

    // Writes the map to the file as the editor map file, replacing it only once it is whole.
    void SaveMap(const std::string& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void Arm(const std::string& kind);
    void PlaceObject(const std::string& kind, int x, int y);
    void SelectAt(int x, int y);
    void EnsureInformations();

    std::string programFolder_;
};

}  // namespace cindrel
