// The site the atomic-save tests write, shared with the save child program so that both
// sides build the same text.
#pragma once

#include "sites/sitemodel.h"

#include <memory>

namespace KelmarTest {

// A site whose configuration text is large enough that writing it takes a while; Tag tells versions apart.
inline std::unique_ptr<Kelmar::TSite> MakeSite(const QString &Tag, qsizetype TextSize)
{
    using namespace Qt::StringLiterals;
    auto site = std::make_unique<Kelmar::TSite>();
    site->Name = Tag;
    Kelmar::TSiteStack *s = site->AddStack(u"Kern"_s);
    QString text;
    text.reserve(TextSize);
    while (text.size() < TextSize)
        text += u"vlan %1 name Büro-%2 by port\n untagged ethe 1/1/1 to 1/1/24\n"_s.arg(text.size() % 4000).arg(Tag);
    s->ConfigText = text;
    return site;
}

} // namespace KelmarTest
