/*
 * A Qt main window for editing a map held in the XML document XML, with object defaults and
 * property descriptions from XML_ObjectProperties, loaded from the program folder at creation.
 * Menu actions open, save, or arm an object kind. A left click in the paint box then places the
 * armed kind at that point in map units, or otherwise selects objects under the pointer and
 * rebuilds the property panel for the selection. Painting draws nebulae only, at ten pixels to a
 * map unit. An application-wide event filter lets menu shortcuts win over menu access keys.
 */
#include "editor/form1.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <optional>

#include "editor/editor_numbers.h"
#include "editor/map_file.h"
#include "editor/paint_box.h"
#include "editor/property_values.h"
#include "platform/app/application.h"
#include "platform/app/destroy_watch.h"
#include "platform/core/program_folder.h"

namespace cindrel {
namespace {

const char* const kMapFilter = "Maps (*.cdm)|*.cdm|Alle Dateien|*.*";

// Copies a catalogue group's defaults into a new object. An empty default removes what an
// earlier group set, so a kind can withdraw a general property.
void ApplyDefaults(TXMLItem& object, TXMLItem& group) {
    // Each child of the group is one property, and its "default" parameter becomes the object's
    // value under that property's name.
    const int count = group.Count();
    for (int i = 0; i < count; ++i) {
        const TXMLItem& property = group.Items(i);
        object.Params().SetValue(property.Name(), property.Params().Values("default"));
    }
}

// The first child of that name ignoring case, without adding one when there is none.
const TXMLItem* FindChild(const TXMLItem& item, std::string_view name) {
    // SameText ignores case, so "informations" also counts as "Informations".
    for (const TXMLItem& child : item.Children())
        if (SameText(child.Name(), name)) return &child;
    return nullptr;
}

// Pixel edges of the view fit an int with room to spare; a nebula beyond this is not drawn.
constexpr double kMaxViewCoordinate = 1e8;

}  // namespace

TForm1::TForm1(std::string programFolder, QWidget* parent)
    : QMainWindow(parent),
      OpenDialog1(vxapp::TFileDialog::Kind::Open, "OpenDialog1"),
      SaveDialog1(vxapp::TFileDialog::Kind::Save, "SaveDialog1"),
      DecimalSeparator(SystemDecimalSeparator()),
      programFolder_(programFolder.empty() ? ProgramFolder() : std::move(programFolder)) {
    setObjectName("Form1");
    setWindowTitle("Form1");
    resize(741, 480);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setFixedHeight(29);
    ToolBar1->setMovable(false);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);

    auto* client = new QWidget(this);
    auto* row = new QHBoxLayout(client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    Panel2 = new QFrame(client);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Panel2->setAutoFillBackground(true);
    // The grid puts the paint box at the top left, the vertical bar to its right and the
    // horizontal bar below it.
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(0);
    Box = new TPaintBox(Panel2);
    Box->setObjectName("Box");
    ScrollBar2 = new QScrollBar(Qt::Vertical, Panel2);
    ScrollBar2->setObjectName("ScrollBar2");
    ScrollBar2->setFixedWidth(16);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, Panel2);
    ScrollBar1->setObjectName("ScrollBar1");
    ScrollBar1->setFixedHeight(16);
    grid->addWidget(Box, 0, 0);
    grid->addWidget(ScrollBar2, 0, 1);
    grid->addWidget(ScrollBar1, 1, 0);
    // Stretch 1 gives the map view all the width that the fixed 165-pixel property panel leaves.
    row->addWidget(Panel2, 1);

    Properties = new QFrame(client);
    Properties->setObjectName("Properties");
    Properties->setFrameStyle(QFrame::NoFrame);
    Properties->setFixedWidth(165);
    row->addWidget(Properties);
    setCentralWidget(client);

    BuildMenus();

    OpenDialog1.Title = "Map öffnen";
    SaveDialog1.Title = "Map Speichern";
    for (vxapp::TFileDialog* dialog : {&OpenDialog1, &SaveDialog1}) {
        dialog->DefaultExt = "cdm";
        dialog->Filter = kMapFilter;
    }
    using D = vxapp::TFileDialog;
    OpenDialog1.Options =
        D::ofHideReadOnly | D::ofPathMustExist | D::ofFileMustExist | D::ofEnableSizing;
    SaveDialog1.Options =
        D::ofOverwritePrompt | D::ofHideReadOnly | D::ofPathMustExist | D::ofEnableSizing;

    // The paint box calls back into the form for painting and clicks, so the drawing and hit logic
    // lives here.
    Box->OnPaint = [this] { BoxPaint(); };
    Box->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        BoxMouseDown(button, shift, x, y);
    };

    // Installed on the whole application so this window's shortcuts are seen before any child
    // widget handles the key; the destructor removes it.
    qApp->installEventFilter(this);
    // Destroyed by another X client, the window closes, which ends the program.
    new vxapp::TDestroyWatch(*this, [this] { close(); });
    // FormCreate runs last, once the widgets, menus and dialogs exist.
    vxapp::Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    // Checked because qApp is null once the application object is gone.
    if (qApp) qApp->removeEventFilter(this);
}

void TForm1::BuildMenus() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    setMenuBar(MainMenu1);

    // Builds one action with its object name and shortcut; a null handler leaves the action
    // unconnected.
    auto item = [this](QMenu* menu, const char* name, const QString& caption,
                       const QKeySequence& shortcut, void (TForm1::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        if (handler)
            connect(action, &QAction::triggered, this,
                    [this, handler] { vxapp::Guarded([&] { (this->*handler)(); }); });
        return action;
    };

    Datei1 = MainMenu1->addMenu("&Datei");
    Datei1->setObjectName("Datei1");
    Oeffnen1 = item(Datei1, "Oeffnen1", "Ö&ffnen", QKeySequence("Ctrl+L"), &TForm1::Oeffnen1Click);
    Speichern1 =
        item(Datei1, "Speichern1", "&Speichern", QKeySequence("Ctrl+S"), &TForm1::Speichern1Click);
    Speichernunter1 = item(Datei1, "Speichernunter1", "Speichern &unter",
                           QKeySequence("Ctrl+Alt+S"), &TForm1::Speichernunter1Click);

    Einfgen1 = MainMenu1->addMenu("&Einfügen");
    Einfgen1->setObjectName("Einfgen1");
    // Alt+E here collides with the access key of "&Einfügen", which eventFilter settles in favour
    // of the item.
    Nebel1 = item(Einfgen1, "Nebel1", "&Nebel", QKeySequence("Alt+N"), &TForm1::Nebel1Click);
    Asteroiden1 = item(Einfgen1, "Asteroiden1", "&Asteroiden", QKeySequence("Alt+A"),
                       &TForm1::Asteroiden1Click);
    Startposition1 = item(Einfgen1, "Startposition1", "&Startposition", QKeySequence("Alt+S"),
                          &TForm1::Startposition1Click);
    Erz1 = item(Einfgen1, "Erz1", "&Erz", QKeySequence("Alt+E"), &TForm1::Erz1Click);
}

// A menu item's shortcut wins over a menu's access key (Alt+E arms "Ore" rather than opening
// "&Einfügen"), as in the class library; Qt would call the pair ambiguous and do neither.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const bool override = event->type() == QEvent::ShortcutOverride;
    // Only key events for widgets inside this window are considered, so other windows keep their
    // own keys.
    if ((override || event->type() == QEvent::KeyPress) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (QAction* action :
             {Oeffnen1, Speichern1, Speichernunter1, Nebel1, Asteroiden1, Startposition1, Erz1}) {
            // An action with another combination, or one that is disabled, is passed over so a
            // later one can match.
            if (action->shortcut() != pressed || !action->isEnabled()) continue;
            if (override)
                event->accept();  // the key comes back as a key press, handled below
            else
                action->trigger();
            // Returning true keeps the event from reaching the watched widget.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormCreate() {
    // A failure to load the catalogue propagates to the caller; PlaceObject and GetProperties both
    // read this catalogue.
    XML_ObjectProperties.LoadFromFile(programFolder_ + "Object_Properties.xml");
}

void TForm1::Oeffnen1Click() {
    // A cancelled dialog changes nothing.
    if (!OpenDialog1.Execute(this)) return;
    try {
        XML.LoadFromFile(OpenDialog1.FileName);
    } catch (const EFOpenError&) {
        throw;  // nothing was read: the map and its file stay as they were
    } catch (...) {
        // Part of a broken file replaced the map: "Speichern" must not write that over any file,
        // and the element the panel was built for is gone.
        SelectedObject = nullptr;
        FileName.clear();
        Box->update();
        throw;
    }
    // The selection belonged to the previous map, so it is cleared before the new file name is
    // taken.
    SelectedObject = nullptr;
    FileName = OpenDialog1.FileName;
    // Nothing else would repaint the view: a window system that restores a window from its
    // backing store shows the previous map until a click.
    Box->update();
}

void TForm1::Speichern1Click() {
    // Without a file name yet, saving goes through the save-as dialog, which may be cancelled.
    if (FileName.empty())
        Speichernunter1Click();
    else
        SaveMap(FileName);
}

void TForm1::Speichernunter1Click() {
    if (!SaveDialog1.Execute(this)) return;
    SaveMap(SaveDialog1.FileName);
}

void TForm1::SaveMap(const std::string& fileName) {
    // The root is renamed "Map" on every save, whatever the loaded file called it.
    XML.Root().SetName("Map");
    EnsureInformations();
    // FileName is set only after the write succeeded, so a failed save keeps the previous target.
    WriteFileReplacing(fileName, XML.SaveToBytes(fileName));
    FileName = fileName;
}

// The game cannot load a map without its size; a map begun here gets one that holds the start
// world and every object placed.
void TForm1::EnsureInformations() {
    TXMLItem& root = XML.Root();
    // An existing Informations element is left as it is, even when its sizes do not cover the
    // objects.
    if (FindChild(root, "Informations")) return;

    // kDefaultMapSize is the least size on both axes; each coordinate in range raises it to its
    // floor plus one, so X 120.5 makes the width at least 121.
    int64_t width = kDefaultMapSize, height = kDefaultMapSize;
    if (const TXMLItem* objects = FindChild(root, "Objects")) {
        for (const TXMLItem& object : objects->Children()) {
            const auto x = TryStrToFloat(object.Params().Values("X"), DecimalSeparator);
            const auto y = TryStrToFloat(object.Params().Values("Y"), DecimalSeparator);
            // Coordinates that do not parse, are negative, or reach kMaxMapSize are ignored.
            if (x && *x >= 0 && *x < kMaxMapSize)
                width = std::max<int64_t>(width, std::floor(*x) + 1);
            if (y && *y >= 0 && *y < kMaxMapSize)
                height = std::max<int64_t>(height, std::floor(*y) + 1);
        }
    }
    TXMLItem& info = root.ItemNamed("Informations");
    // Width and Height are written as whole numbers in the elements' text.
    info.ItemNamed("Width").SetText(std::to_string(width));
    info.ItemNamed("Height").SetText(std::to_string(height));
}

void TForm1::Arm(const std::string& kind) {
    // The kind stays armed until the next click in the box.
    PendingKind = kind;
    Box->setCursor(Qt::PointingHandCursor);
}

void TForm1::BoxMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    // Only the left button places or selects; any other button just disarms unless Shift is held.
    if (button == Qt::LeftButton && !PendingKind.empty())
        PlaceObject(PendingKind, x, y);
    else if (button == Qt::LeftButton)
        SelectAt(x, y);
    // Holding Shift keeps PendingKind, so further clicks place the same kind.
    if (!(shift & Qt::ShiftModifier)) PendingKind.clear();
    Box->setCursor(Qt::ArrowCursor);
    // Repainted at once, so a placed object shows without waiting for the next paint.
    BoxPaint();
}

void TForm1::PlaceObject(const std::string& kind, int x, int y) {
    // Each placement appends a new child to Objects.
    TXMLItem& object = XML.Root().ItemNamed("Objects").New();
    TXMLItem& catalogue = XML_ObjectProperties.Root();
    // General first, then the kind, so the kind's defaults override the general ones.
    ApplyDefaults(object, catalogue.ItemNamed("General"));
    ApplyDefaults(object, catalogue.ItemNamed(kind));
    object.SetName(kind);
    // Pixel 123 gives map 12, pixel 125 gives 12, and pixel 135 gives 14.
    object.Params().SetValue("X", std::to_string(PixelToMap(x)));
    object.Params().SetValue("Y", std::to_string(PixelToMap(y)));
}

void TForm1::SelectAt(int x, int y) {
    TXMLItem& objects = XML.Root().ItemNamed("Objects");
    const int count = objects.Count();
    // Every object is tested and the last hit wins; the panel is rebuilt for each hit along the
    // way.
    for (int i = 0; i < count; ++i) {
        TXMLItem& object = objects.Items(i);
        const double ox = StrToFloat(object.Params().Values("X"), DecimalSeparator);
        const double oy = StrToFloat(object.Params().Values("Y"), DecimalSeparator);
        const double r = StrToFloat(object.Params().Values("Radius"), DecimalSeparator);
        // Map units are scaled by 10 to pixels: an object at (5, 5) with radius 2 is hit strictly
        // within 20 pixels of (50, 50).
        const double dx = 10 * ox - x, dy = 10 * oy - y;
        if (dx * dx + dy * dy < (10 * r) * (10 * r)) {
            SelectedObject = &object;
            GetProperties();
        }
    }
}

void TForm1::BoxPaint() {
    TXMLItem& objects = XML.Root().ItemNamed("Objects");
    // The button colour is taken from the form's palette before the drawing callback runs.
    const QColor buttonFace = palette().color(QPalette::Button);
    Box->Draw([&](QPainter& canvas) {
        canvas.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        for (const TXMLItem& object : objects.Children()) {
            // Only nebulae are drawn; other kinds are placed and can be selected, but are not
            // painted.
            if (object.Name() != "Nebula") continue;
            const TXMLParams& params = object.Params();
            const std::string type = params.Values("Type");
            // Any type other than these two, the empty one included, takes the button face colour.
            canvas.setBrush(type == "acid"          ? QColor(0, 0, 255)
                            : type == "destructive" ? QColor(255, 0, 0)
                                                    : buttonFace);
            // A nebula that does not read as numbers is left out rather than failing every
            // repaint; a fractional centre is drawn at its rounded position.
            const auto x = TryStrToFloat(params.Values("X"), DecimalSeparator);
            const auto y = TryStrToFloat(params.Values("Y"), DecimalSeparator);
            const auto radius = TryStrToFloat(params.Values("Radius"), DecimalSeparator);
            if (!x || !y || !radius) continue;
            // The centre is rounded first, then each edge: X 2.5, Y 3 and radius 1.25 give cx 20,
            // cy 30, r 12.5, and edges 8, 18, 32, 42.
            const double cx = 10 * RoundHalfEven(*x), cy = 10 * RoundHalfEven(*y);
            const double r = 10 * *radius;
            const double left = RoundHalfEven(cx - r), top = RoundHalfEven(cy - r);
            const double right = RoundHalfEven(cx + r), bottom = RoundHalfEven(cy + r);
            // The negated conjunction also skips a NaN edge, such as inf minus inf from huge
            // values, since NaN fails every comparison.
            if (!(std::fabs(left) < kMaxViewCoordinate && std::fabs(top) < kMaxViewCoordinate &&
                  std::fabs(right) < kMaxViewCoordinate && std::fabs(bottom) < kMaxViewCoordinate))
                continue;
            // Like the class library's ellipse, the shape covers left..right-1 and top..bottom-1.
            if (right <= left || bottom <= top) continue;
            // Width and height are the edge span minus one: edges 8 and 32 give x 8 and width 23.
            canvas.drawEllipse(
                QRect(int(left), int(top), int(right - left) - 1, int(bottom - top) - 1));
        }
    });
}

void TForm1::ClearProperties() {
    // The list is copied first, because deleting a child removes it from Properties' live list of
    // children.
    const QObjectList owned = Properties->children();
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) delete *it;
    // PropertyTop restarts, so the next property is laid out at the panel's top.
    PropertyTop = 0;
}

void TForm1::GetProperties() {
    ClearProperties();
    // With no selection the panel stays empty.
    if (!SelectedObject) return;
    // The catalogue group named like the object decides which properties appear, and in what
    // order.
    TXMLItem& group = XML_ObjectProperties.Root().ItemNamed(SelectedObject->Name());
    const int count = group.Count();
    for (int i = 0; i < count; ++i) {
        const TXMLItem& property = group.Items(i);
        AddProperty(property, SelectedObject->Params().Values(property.Name()));
    }
}

void TForm1::AddProperty(const TXMLItem& item, const std::string& value) {
    const TXMLParams& params = item.Params();
    auto* label = new QLabel(Properties);
    label->setTextFormat(Qt::PlainText);  // a description holding "<b>" shows it as written
    label->setText(QString::fromStdString(params.Values("description")));
    // Each property takes a 40-pixel row: the label at PropertyTop + 8 and the editor at
    // PropertyTop + 24.
    label->move(8, PropertyTop + 8);
    label->adjustSize();
    label->show();

    const std::string values = params.Values("Values");
    // A non-empty "Values" parameter gives a combo box; otherwise the property gets a free text
    // field.
    if (!values.empty()) {
        auto* combo = new QComboBox(Properties);
        // Type "enum" gives a fixed list; any other type lets the user type values besides the
        // listed ones.
        combo->setEditable(params.Values("Type") != "enum");
        combo->show();
        vxapp::ShowMessage(values);
        for (const std::string& entry : ParseValues(values))
            combo->addItem(QString::fromStdString(entry));
        combo->setGeometry(8, combo->y(), 150, combo->sizeHint().height());
        SetComponentName(*combo, *Properties, item.Name());
        // A fixed list shows no entry for a value it does not hold (Qt would keep its first).
        if (combo->isEditable())
            combo->setCurrentText(QString::fromStdString(value));
        else
            combo->setCurrentIndex(combo->findText(QString::fromStdString(value)));
        combo->move(8, PropertyTop + 24);
    } else {
        auto* edit = new QLineEdit(Properties);
        edit->setGeometry(8, edit->y(), 150, edit->sizeHint().height());
        edit->show();
        SetComponentName(*edit, *Properties, item.Name());
        edit->setText(QString::fromStdString(value));
        edit->move(8, PropertyTop + 24);
    }
    PropertyTop += 40;
}

}  // namespace cindrel
