// What every fuzz target shares: the input as text (decoded as the program decodes files
// and switch output) and a check that stops the run with a message when a property fails.
#pragma once

#include "core/textcodec.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace KelmarFuzz {

inline QString InputText(const uint8_t *Data, size_t Size)
{
    return Kelmar::BytesToText(reinterpret_cast<const char *>(Data), qsizetype(Size));
}

inline QByteArray InputBytes(const uint8_t *Data, size_t Size)
{
    return QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size));
}

// A property that must hold for every input; a failure aborts, so the fuzzer keeps the input.
inline void Require(bool Holds, const char *What)
{
    if (!Holds) {
        std::fprintf(stderr, "property failed: %s\n", What);
        std::abort();
    }
}

} // namespace KelmarFuzz
