#pragma once
// Failures of the class library that the game and the editor raise, with its German texts.
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

// The base exception class: every failure of the programs carries a message text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// Conversion of a text to a number failed.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    static EConvertError InvalidInteger(
        const std::string& text);  // "'%s' ist kein gültiger Integerwert"
    static EConvertError InvalidFloat(
        const std::string& text);  // "'%s' ist kein gültiger Gleitkommawert"
};

// "Fehler bei Bereichsprüfung": an index or value outside its range.
class ERangeError : public Exception {
public:
    ERangeError();
};

// "Integer-Überlauf": integer arithmetic left its type's range.
class EIntOverflow : public Exception {
public:
    EIntOverflow();
};

// "Ungültige Typumwandlung"
class EInvalidCast : public Exception {
public:
    EInvalidCast();
};

// File streams.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFOpenError : public EStreamError {  // "Datei %s kann nicht geöffnet werden"
public:
    explicit EFOpenError(const std::string& fileName);
};
class EFCreateError : public EStreamError {  // "Datei %s kann nicht erstellt werden"
public:
    explicit EFCreateError(const std::string& fileName);
};
class EReadError : public EStreamError {  // "Stream-Read-Fehler"
public:
    EReadError();
};
class EWriteError : public EStreamError {  // "Stream-Write-Fehler"
public:
    EWriteError();
};

// String lists.
class EStringListError : public Exception {
public:
    using Exception::Exception;
    static EStringListError Duplicate();  // "In der Stringliste sind Duplikate nicht erlaubt"
    static EStringListError IndexOutOfBounds(
        int index);  // "Listenindex überschreitet das Maximum (%d)"
};

// Range-checked integer arithmetic for the game's own code.
namespace checked {

template <typename T>
T add(T a, T b) {
    T r;
    if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}
template <typename T>
T sub(T a, T b) {
    T r;
    if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}
template <typename T>
T mul(T a, T b) {
    T r;
    if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}
// Narrowing that raises the range error when the value does not fit.
template <typename To, typename From>
To narrow(From v) {
    if (!std::in_range<To>(v)) throw ERangeError();
    return static_cast<To>(v);
}

}  // namespace checked
