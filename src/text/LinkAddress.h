#pragma once

#include <string>

// The address a mail link opens: the mail composer for `mailAddress`, with an empty subject and
// body given as the query fields mail apps read (name=value, as RFC 6068 writes them).
inline std::string MailLinkAddress(const std::string& mailAddress) {
    return "mailto:" + mailAddress + "?subject=&body=";
}
