/*
 * Builds each library exception with its fixed German message, inserting the text, file name or
 * index that the message names.
 */
#include "platform/core/errors.h"

// For example, InvalidInteger("12a") gives "'12a' ist kein gültiger Integerwert".
EConvertError EConvertError::InvalidInteger(const std::string& text) {
    return EConvertError("'" + text + "' ist kein gültiger Integerwert");
}

EConvertError EConvertError::InvalidFloat(const std::string& text) {
    return EConvertError("'" + text + "' ist kein gültiger Gleitkommawert");
}

ERangeError::ERangeError() : Exception("Fehler bei Bereichsprüfung") {}
EIntOverflow::EIntOverflow() : Exception("Integer-Überlauf") {}
EInvalidCast::EInvalidCast() : Exception("Ungültige Typumwandlung") {}

// The file name is inserted as given, without quotes, between "Datei" and the verb.
EFOpenError::EFOpenError(const std::string& fileName)
    : EStreamError("Datei " + fileName + " kann nicht geöffnet werden") {}
EFCreateError::EFCreateError(const std::string& fileName)
    : EStreamError("Datei " + fileName + " kann nicht erstellt werden") {}
EReadError::EReadError() : EStreamError("Stream-Read-Fehler") {}
EWriteError::EWriteError() : EStreamError("Stream-Write-Fehler") {}

EStringListError EStringListError::Duplicate() {
    return EStringListError("In der Stringliste sind Duplikate nicht erlaubt");
}
// For example, index 7 gives "Listenindex überschreitet das Maximum (7)".
EStringListError EStringListError::IndexOutOfBounds(int index) {
    return EStringListError("Listenindex überschreitet das Maximum (" + std::to_string(index) +
                            ")");
}
