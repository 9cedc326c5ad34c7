// The settings dialog: a fixed 720 x 520 window with the pages "Verbindung" and "Darstellung".
#include "ui/dialogs/settingsform.h"

#include "settings/secrets.h"
#include "ssh/plinksession.h"
#include "ui/theme/appskin.h"
#include "ui/userinteraction.h"
#include "ui/widgets/hintlabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

constexpr int ClientW = 720;
constexpr int ClientH = 600;
constexpr int A = ClientW - 48; // width of the group boxes

QLabel *PlainLabel(const QString &Text, QWidget *Parent, int X, int Y, int W)
{
    auto *label = new QLabel(Text, Parent);
    label->setGeometry(X, Y, W, 26);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel *HintLabel(const QString &Text, QWidget *Parent, int X, int Y, int W, int H)
{
    QLabel *label = NewHintLabel(Text, Parent);
    label->setGeometry(X, Y, W, H);
    return label;
}

QPushButton *Button(const QString &Caption, QWidget *Parent, int X, int Y, int W, int H)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setGeometry(X, Y, W, H);
    button->setAutoDefault(false);
    return button;
}

// The choices of the plink chooser: on Windows plink.exe or any program; elsewhere programs
// have no extension, so the second choice is every file.
QString ClientFilter()
{
#ifdef Q_OS_WIN
    return u"plink.exe (plink.exe);;Programme (*.exe)"_s;
#else
    return u"plink (plink);;Programme (*)"_s;
#endif
}

// The name of the SSH client as the user knows it on this system.
QString ClientName()
{
#ifdef Q_OS_WIN
    return u"plink.exe"_s;
#else
    return u"plink"_s;
#endif
}

} // namespace

TSettingsForm::TSettingsForm(IUserInteraction &User, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      FUser(User)
{
    setWindowTitle(u"Einstellungen"_s);
    setModal(true);
    setFixedSize(ClientW, ClientH);

    Tabs = new QTabWidget(this);
    Tabs->setGeometry(12, 12, ClientW - 24, ClientH - 92);

    // Page "Verbindung".
    auto *connection = new QWidget;
    auto *ssh = new QGroupBox(u"SSH"_s, connection);
    ssh->setGeometry(12, 12, A, 136);
    PlainLabel(ClientName() + u':', ssh, 16, 28, 150);
    FEdClient = new QLineEdit(ssh);
    FEdClient->setGeometry(170, 28, A - 170 - 16 - 36 - 90, 26);
    BtnClient = Button(u"..."_s, ssh, A - 16 - 34 - 90, 28, 34, 26);
    BtnDefault = Button(u"Standard"_s, ssh, A - 16 - 86, 28, 86, 26);
    HintLabel(u"SSH-Port, Hostkey und Enable-Passwort werden je Stack eingestellt (Stack bearbeiten)."_s, ssh, 170,
              58, A - 170 - 16, 36);
    FCbAgent = new QCheckBox(u"SSH-Agent verwenden"_s, ssh);
    FCbAgent->setGeometry(16, 98, 190, 24);
    HintLabel(u"Schlüssel aus ssh-agent bzw. Pageant. Aus: plink benutzt den Agenten nie, nur den Schlüssel "
              u"oder das Passwort des Logins."_s,
              ssh, 210, 96, A - 210 - 16, 36);

    auto *sites = new QGroupBox(u"Standorte"_s, connection);
    sites->setGeometry(12, 160, A, 100);
    PlainLabel(u"Ordner:"_s, sites, 16, 28, 150);
    FEdSites = new QLineEdit(sites);
    FEdSites->setGeometry(170, 28, A - 170 - 16 - 40, 26);
    BtnFolder = Button(u"..."_s, sites, A - 16 - 34, 28, 34, 26);
    HintLabel(u"Jeder Standort ist eine Datei (*.kmsite) in diesem Ordner. Auch ein Netzlaufwerk ist möglich."_s,
              sites, 170, 58, A - 170 - 16, 36);

    auto *passwords = new QGroupBox(u"Passwörter"_s, connection);
    passwords->setGeometry(12, 272, A, 110);
    FCbSave = new QCheckBox(u"Passwort und Enable-Passwort speichern"_s, passwords);
    FCbSave->setGeometry(16, 28, A - 32, 24);
    LblPasswordHint = HintLabel(u"Gespeichert "_s + SecretProtectionDescription()
                                    + u". Ohne Haken werden gespeicherte Passwörter gelöscht."_s,
                                passwords, 40, 56, A - 32 - 24, 40);

    auto *parallel = new QGroupBox(u"Mehrere Stacks"_s, connection);
    parallel->setGeometry(12, 394, A, 84);
    PlainLabel(u"Gleichzeitige Verbindungen:"_s, parallel, 16, 28, 200);
    FSpParallel = new QSpinBox(parallel);
    FSpParallel->setGeometry(220, 28, 90, 26);
    FSpParallel->setRange(MinParallelSessions, MaxParallelSessions);
    HintLabel(u"So viele Stacks lesen \"Alle Stacks lesen\" und \"Anwenden – alle Stacks\" zugleich; 1 = einer nach "
              u"dem anderen."_s,
              parallel, 320, 24, A - 320 - 16, 40);

    // Page "Darstellung".
    auto *display = new QWidget;
    auto *look = new QGroupBox(u"Darstellung"_s, display);
    look->setGeometry(12, 12, A, 80);
    auto *skinLabel = new QLabel(u"Skin:"_s, look);
    skinLabel->setGeometry(16, 30, 120, 26);
    FCbSkin = new QComboBox(look);
    FCbSkin->setGeometry(170, 30, 260, 26);
    for (TAppSkin skin : AllSkins)
        FCbSkin->addItem(SkinCaption(skin));

    auto *uplinks = new QGroupBox(u"Uplinks"_s, display);
    uplinks->setGeometry(12, 104, A, 100);
    PlainLabel(u"Uplink ab MAC-Adressen:"_s, uplinks, 16, 28, 200);
    FSpUplinkMacs = new QSpinBox(uplinks);
    FSpUplinkMacs->setGeometry(220, 28, 90, 26);
    FSpUplinkMacs->setRange(1, 100000);
    HintLabel(u"Ein Port mit mehr Adressen in der MAC-Tabelle gilt als Uplink, ebenso LAGs und Ports mit einem "
              u"LLDP-Nachbarn, der Bridge oder Router meldet. Die Vorschau warnt vor VLANs, die kein Uplink führt."_s,
              uplinks, 16, 58, A - 32, 36);

    Tabs->addTab(connection, u"Verbindung"_s);
    Tabs->addTab(display, u"Darstellung"_s);

    LblFile = new QLabel(this);
    LblFile->setGeometry(16, ClientH - 74, ClientW - 32, 22);
    LblFile->setWordWrap(false);
    PaintAsHint(LblFile);

    BtnOk = new QPushButton(u"OK"_s, this);
    BtnOk->setGeometry(ClientW - 236, ClientH - 44, 110, 30);
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(u"Abbrechen"_s, this);
    BtnCancel->setGeometry(ClientW - 116, ClientH - 44, 100, 30);
    BtnCancel->setAutoDefault(false);

    connect(BtnOk, &QPushButton::clicked, this, &TSettingsForm::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &TSettingsForm::reject); // Escape also rejects
    connect(BtnClient, &QPushButton::clicked, this, &TSettingsForm::ChooseClient);
    connect(BtnDefault, &QPushButton::clicked, this, [this] { FEdClient->setText(DefaultPlinkPath()); });
    connect(BtnFolder, &QPushButton::clicked, this, &TSettingsForm::ChooseFolder);
}

void TSettingsForm::Build(const TAppSettings &S, const QString &IniFileName, TSettingsPage Page)
{
    FFileText = u"Gespeichert in: "_s + IniFileName;
    LblFile->setText(LblFile->fontMetrics().elidedText(FFileText, Qt::ElideMiddle, LblFile->width()));
    LblFile->setToolTip(FFileText);

    FEdClient->setText(S.SshClient);
    FEdSites->setText(S.SitesDir);
    FCbSave->setChecked(S.SavePasswords);
    FCbAgent->setChecked(S.UseAgent);
    FCbSkin->setCurrentIndex(int(S.Skin));
    FSpUplinkMacs->setValue(S.UplinkMacCount);
    FSpParallel->setValue(S.ParallelSessions);
    Tabs->setCurrentIndex(Page == spDisplay ? 1 : 0);
}

void TSettingsForm::Collect(TAppSettings &S) const
{
    S.SshClient = FEdClient->text().trimmed();
    S.SitesDir = FEdSites->text().trimmed();
    S.SavePasswords = FCbSave->isChecked();
    S.UplinkMacCount = FSpUplinkMacs->value();
    S.ParallelSessions = FSpParallel->value();
    S.UseAgent = FCbAgent->isChecked();
    const int skin = FCbSkin->currentIndex();
    if (skin >= 0 && skin < int(std::size(AllSkins)))
        S.Skin = AllSkins[skin];
}

void TSettingsForm::accept()
{
    if (FEdSites->text().trimmed().isEmpty()) {
        FUser.ShowMessage(u"Bitte einen Ordner für die Standort-Dateien angeben."_s);
        return;
    }
    if (FEdClient->text().trimmed().isEmpty())
        FEdClient->setText(DefaultPlinkPath());
    QDialog::accept();
}

void TSettingsForm::ChooseClient()
{
    const QFileInfo current(FEdClient->text().trimmed());
    const QString folder = !FEdClient->text().trimmed().isEmpty() && current.isFile() ? current.absolutePath() : QString();
    const QString chosen = FUser.OpenFile(ClientName() + u" auswählen"_s, ClientFilter(), folder);
    if (!chosen.isEmpty())
        FEdClient->setText(chosen);
}

void TSettingsForm::ChooseFolder()
{
    const QString chosen = FUser.ChooseFolder(u"Ordner der Standort-Dateien"_s, FEdSites->text().trimmed());
    if (!chosen.isEmpty())
        FEdSites->setText(chosen);
}

bool ShowSettingsDialog(IUserInteraction &User, TAppSettings &S, const QString &IniFileName, TSettingsPage Page,
                        QWidget *Parent)
{
    TSettingsForm form(User, Parent);
    form.Build(S, IniFileName, Page);
    if (!User.ExecDialog(form))
        return false;
    form.Collect(S);
    return true;
}

} // namespace Kelmar
