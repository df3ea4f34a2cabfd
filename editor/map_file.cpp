#include "editor/map_file.h"

#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include "platform/core/errors.h"

namespace cindrel {

void WriteFileReplacing(const std::string& fileName, const std::string& bytes) {
    QSaveFile file(QString::fromStdString(fileName));
    // Never in place: where the folder refuses the temporary file, the save is refused, since a
    // map truncated and rewritten in place is lost to a full disk or a kill on the way.
    file.setDirectWriteFallback(false);
    // Unbuffered, so that every failing write shows here: a failure in the final flush of a
    // buffered save file would still let the incomplete file replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw EFCreateError(fileName);
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        file.cancelWriting();
        throw EFCreateError(fileName);
    }
}

}  // namespace cindrel
