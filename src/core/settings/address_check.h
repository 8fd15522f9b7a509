#pragma once

#include <QString>

namespace quenra {

// An outside service's base address as the user typed it, checked and tidied.
struct AddressCheck {
    QString address; // trimmed, without trailing slashes; empty when unset
    QString error;   // why the text is not a usable address; empty when it is
    bool ok() const { return error.isEmpty(); }
};

// Accepts an empty text (no address) or an http or https address with a host and no query
// or fragment, since request paths are appended to it.
AddressCheck checkAddress(const QString &text);

} // namespace quenra
