// Storing what was read from a stack (or loaded from a configuration file) into the site's
// stack: the one place that writes a stack's configuration, status and device texts and
// their times. The site file keeps them, so a reopened stack shows what was read; the
// configuration is kept with the switch's secrets masked (core/configsecrets.h).
#pragma once

#include "sites/datetime.h"
#include "sites/sitemodel.h"

#include <QString>

namespace Kelmar {

// One reading of a stack. Parts not marked Has... leave the stack's texts as they are.
struct TStackReading {
    TDateTime Time = 0; // when it was read
    bool HasConfig = false;
    QString ConfigText;   // "show running-config"
    QString ConfigSource; // where it came from, as the window shows it
    bool HasStatus = false;
    QString StatusText;   // "show interfaces brief"
    bool HasDevices = false;
    QString MacText;
    QString ArpText;
    QString LldpText;
    // A configuration from a file: the status and device texts read from the switch before
    // belong to another configuration and are dropped with their times.
    bool FromFile = false;
};

// Writes Reading into Stack, each part with Reading.Time.
void StoreReading(TSiteStack &Stack, const TStackReading &Reading);

} // namespace Kelmar
