// Everything the program sends to a FastIron command line and relies on in its answers:
// commands, prompt and question patterns, and the time-out of each command.
// Configuration lines themselves are written by the change planner.
#pragma once

#include <QString>

namespace Kelmar::Cli {

using namespace Qt::StringLiterals;

// Commands, each sent as one line ending in a carriage return.
inline const QString Enable = u"enable"_s;
inline const QString SkipPageDisplay = u"skip-page-display"_s;
inline const QString ShowRunningConfig = u"show running-config"_s;
inline const QString ShowInterfacesBrief = u"show interfaces brief"_s;
inline const QString ShowMacAddress = u"show mac-address"_s;
inline const QString ShowArp = u"show arp"_s;
inline const QString ShowLldpNeighborsDetail = u"show lldp neighbors detail"_s;
inline const QString ConfigureTerminal = u"configure terminal"_s;
inline const QString End = u"end"_s;
inline const QString WriteMemory = u"write memory"_s;
inline const QString Exit = u"exit"_s;
inline constexpr int ExitRepeats = 3;

// Answer to a "--More--" paging prompt: a single blank, no carriage return.
inline const QString MoreAnswer = u" "_s;

// Answers to plink's host-key question.
inline const QString HostKeyAccept = u"yes"_s;
inline const QString HostKeyReject = u"no"_s;

// Patterns tested on the tail of the output (no multi-line mode).
inline const QString PromptPattern = u"(^|\\n)[^\\n]{1,120}[>#] ?$"_s;
inline const QString UserQuestionPattern = u"(?i)user\\s*name\\s*:\\s*$"_s;
inline const QString PasswordQuestionPattern = u"(?i)pass(word|wort)\\s*:\\s*$"_s;
inline const QString HostKeyQuestionPattern = u"(?i)continue connecting[^\\n]*\\?\\s*$"_s;
inline const QString MorePattern = u"--More--[^\\n]*$"_s;
// A configuration mode in a prompt, such as "(config-vlan-10)".
inline const QString ModeSuffixPattern = u"\\([^\\)]*\\)$"_s;
// The line FastIron prints when "write memory" has stored the configuration in flash
// ("Write startup-config done."); any other answer is no confirmation.
inline const QString WriteMemoryDonePattern = u"^\\.*\\s*write startup-config done\\.?$"_s;
// Any answer line holding one of these words marks a configuration line as failed.
inline const QString ErrorWordsPattern = u"(error|invalid input|incomplete command|ambiguous|not allowed|failed)"_s;

// Default time-outs in milliseconds; a session uses those of its TSshParams::Timeouts.
inline constexpr int LoginTimeoutMs = 30000;
inline constexpr int EnableTimeoutMs = 15000;
inline constexpr int ShowRunningConfigTimeoutMs = 180000;
inline constexpr int ShowInterfacesBriefTimeoutMs = 60000;
inline constexpr int ConfigCommandTimeoutMs = 60000; // "configure terminal", every line, "end"
inline constexpr int WriteMemoryTimeoutMs = 120000;
inline constexpr int ShowMacAddressTimeoutMs = 120000;
inline constexpr int ShowArpTimeoutMs = 60000;
inline constexpr int ShowLldpTimeoutMs = 60000;
inline constexpr int SkipPageDisplayTimeoutMs = 60000;
inline constexpr int HostKeyProbeTimeoutMs = 15000; // asking plink for the host key alone

} // namespace Kelmar::Cli
