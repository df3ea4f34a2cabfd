#include "editor/map_file.h"

#include <QSaveFile>

#include "platform/core/errors.h"

namespace cindrel {

void WriteFileReplacing(const std::string& fileName, const std::string& bytes) {
    QSaveFile file(QString::fromStdString(fileName));
    // A file the user may write in a folder that he may not: no temporary file can be made
    // beside it, so it is written in place.
    file.setDirectWriteFallback(true);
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
