#pragma once

#include "text/DocumentEncoding.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

// What the encoding tests share: texts written in UTF-8, and encodings by name.
namespace enctest {

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The encoding the menus list by `name`; a name Qt does not know fails the test.
inline DocumentEncoding encoding(const char* name, bool mark = false)
{
    const std::optional<DocumentEncoding> found = DocumentEncoding::byName(name, mark);
    EXPECT_TRUE(found) << name;
    return found ? *found : DocumentEncoding();
}

} // namespace enctest
