// A site file shared with colleagues: every save of the window goes through the merging save
// of sites/sitemerge.h, whose true conflicts the user answers here; a file watcher notices a
// colleague's save and reloads the site when the window has no unsaved changes of its own.
#include "ui/main/formmain.h"

#include "ui/main/windowhelpers.h"
#include "ui/userinteraction.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// How long the window waits after a change of the file before it looks, so that the steps of
// one save (temporary file, replace) are seen as one.
constexpr int SiteCheckDelayMs = 400;
// At most this many conflicts are listed in the question; the log lists all.
constexpr int ListedConflicts = 12;

QString ChoiceText(TMergeChoice Choice)
{
    switch (Choice) {
    case TMergeChoice::Mine:
        return u"Meine übernehmen"_s;
    case TMergeChoice::Theirs:
        return u"Deren übernehmen"_s;
    case TMergeChoice::Cancel:
        break;
    }
    return u"Abbrechen"_s;
}

QString WhoText(const QString &Machine, const QString &User)
{
    if (Machine.isEmpty() && User.isEmpty())
        return u"einem anderen Programm"_s;
    return (Machine.isEmpty() ? u"?"_s : Machine) + u'/' + (User.isEmpty() ? u"?"_s : User);
}

} // namespace

void TFormMain::ConnectSharedSite()
{
    FSiteWatcher = new QFileSystemWatcher(this);
    FSiteCheckTimer = new QTimer(this);
    FSiteCheckTimer->setSingleShot(true);
    FSiteCheckTimer->setInterval(SiteCheckDelayMs);
    const auto later = [this] { FSiteCheckTimer->start(); };
    connect(FSiteWatcher, &QFileSystemWatcher::fileChanged, this, later);
    connect(FSiteWatcher, &QFileSystemWatcher::directoryChanged, this, later);
    connect(FSiteCheckTimer, &QTimer::timeout, this, [this] { RunCommand([this] { CheckSiteFile(); }); });
}

void TFormMain::WatchSiteFile()
{
    if (!FSiteWatcher)
        return;
    const QStringList watched = FSiteWatcher->files() + FSiteWatcher->directories();
    QStringList wanted;
    if (FSite && !FSite->FileName.isEmpty()) {
        const QFileInfo info(FSite->FileName);
        if (info.exists())
            wanted << info.absoluteFilePath();
        if (info.absoluteDir().exists())
            wanted << info.absolutePath();
    }
    // A replaced file is a new file: it is watched anew even when its name is still listed.
    if (!watched.isEmpty())
        FSiteWatcher->removePaths(watched);
    if (!wanted.isEmpty())
        FSiteWatcher->addPaths(wanted);
}

void TFormMain::SetSiteNotice(const QString &Text)
{
    FSiteNotice = Text;
    RefreshStatusLine();
}

TMergeChoice TFormMain::AskSiteConflicts(const QList<TSiteConflict> &Conflicts)
{
    QStringList lines;
    for (qsizetype i = 0; i < Conflicts.size() && i < ListedConflicts; ++i)
        lines << u"• "_s + Conflicts[i].Text();
    if (Conflicts.size() > ListedConflicts)
        lines << u"… und %1 weitere (siehe Log)"_s.arg(Conflicts.size() - ListedConflicts);
    for (const TSiteConflict &c : Conflicts)
        Log(u"Konflikt beim Speichern: "_s + c.Text());
    const QString text =
        u"Der Standort \"%1\" wurde inzwischen an anderer Stelle gespeichert. Beide Seiten haben dasselbe "
        u"geändert:\r\n\r\n%2\r\n\r\n\"Meine übernehmen\" speichert für diese Punkte Ihre Fassung, \"Deren "
        u"übernehmen\" die des Kollegen; alles andere beider Seiten bleibt erhalten. \"Abbrechen\" speichert nichts."_s
            .arg(FSite ? FSite->Name : QString(), lines.join(u"\r\n"_s));
    const QList<TMergeChoice> choices{TMergeChoice::Mine, TMergeChoice::Theirs, TMergeChoice::Cancel};
    QStringList buttons;
    for (const TMergeChoice c : choices)
        buttons << ChoiceText(c);
    const int answer = FUser.AskChoice(text, buttons);
    const TMergeChoice choice = answer >= 0 && answer < choices.size() ? choices[answer] : TMergeChoice::Cancel;
    Log(u"Entscheidung: \"%1\" für %2 Konflikt(e)."_s.arg(ChoiceText(choice)).arg(Conflicts.size()));
    return choice;
}

void TFormMain::SiteMerged(const TSiteSaveOutcome &Outcome, const QString &StackId)
{
    const QString who = WhoText(Outcome.OtherMachine, Outcome.OtherUser);
    if (!Outcome.Saved) {
        Log(u"Speichern abgebrochen: Die Standort-Datei bleibt in der Fassung von %1; Ihre Änderungen sind "
            u"nur in diesem Fenster. \"Standorte neu laden\" zeigt die Fassung des Kollegen."_s.arg(who));
        return;
    }
    Log(u"Standort mit der Fassung von %1 zusammengeführt%2."_s.arg(who).arg(
        Outcome.Conflicts.isEmpty() ? QString()
                                    : u" (%1 Konflikt(e): \"%2\")"_s.arg(Outcome.Conflicts.size()).arg(
                                          ChoiceText(Outcome.Choice))));
    for (const QString &note : Outcome.Notes)
        Log(u"  "_s + note);
    SetSiteNotice(u"Standort mit der Fassung von %1 zusammengeführt"_s.arg(who));
    ShowSiteAfterChange(StackId);
}

void TFormMain::ShowSiteAfterChange(const QString &StackId)
{
    FStackStates.Clear(); // the other stacks' texts may have changed
    FGroupIndexes.Clear();
    if (FSite->Stacks.empty())
        FSite->AddStack(u"Stack 1"_s);
    TSiteStack *stack = FSite->StackById(StackId);
    if (!stack)
        stack = FSite->Stacks.front().get();
    ReloadSiteList();
    LoadStack(stack);
    WatchSiteFile();
}

void TFormMain::CheckSiteFile()
{
    WatchSiteFile();
    if (!FSite || FSavingSite || FBusy || FSite->FileName.isEmpty() || !QFileInfo::exists(FSite->FileName))
        return;
    if (!SiteFileChanged(*FSite))
        return;
    if (FStack && FPlan.HasState())
        FPlan.CollectPending(FStack->PendingPorts, FStack->PendingVlans);
    std::unique_ptr<TSite> loaded;
    try {
        loaded = TSite::LoadFromFile(FSite->FileName);
    } catch (const std::exception &e) {
        // A file being written by an older program, or damaged: the next look or save sees more.
        Log(u"Hinweis: Die geänderte Standort-Datei ist nicht lesbar: "_s + ErrorText(e));
        return;
    }
    const QString who = WhoText(loaded->SavedMachine, loaded->SavedUser);
    if (FSite->Modified()) {
        if (FReportedRevision == loaded->Revision())
            return;
        FReportedRevision = loaded->Revision();
        const QString text = u"Standort wurde von %1 geändert – Ihre Änderungen werden beim Speichern "
                             u"zusammengeführt"_s.arg(who);
        Log(text);
        SetSiteNotice(text);
        ScheduleSiteSave();
        return;
    }
    const QString stackId = FStack ? FStack->Id : QString();
    FStack = nullptr; // its object may go with the reload
    FSaveTimer->stop();
    FSite->TakeContentOf(std::move(*loaded));
    FReportedRevision = TSiteRevision();
    const QString text = u"Standort wurde von %1 geändert – neu geladen"_s.arg(who);
    Log(text);
    for (const QString &note : std::as_const(FSite->LoadNotes))
        Log(u"Hinweis: "_s + note);
    ShowSiteAfterChange(stackId);
    SetSiteNotice(text);
}

} // namespace Kelmar
