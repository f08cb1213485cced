#include "dialogs/frmsettings.h"

#include "dialogs/accessibility.h"
#include "dialogs/frmabout.h"
#include "dialogs/frminput.h"
#include "dialogs/linkmouse.h"
#include "platform/desktop/mdlgeneral.h"
#include "platform/desktop/syscolor.h"
#include "platform/widgets/centreonscreen.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/colorbox.h"
#include "platform/widgets/commondialog.h"
#include "platform/widgets/label.h"
#include "platform/widgets/twips.h"
#include "settings/settingsio.h"
#include "shared/programicon.h"
#include "shared/trayactions.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <functional>

namespace tockbell {
namespace {

// Rows and check boxes inside a frame, frame-relative.
constexpr int kCaptionLeft = 240;
constexpr int kValueLeft = 1800;
constexpr int kEditorLeft = 5520 - 240;
constexpr int kRowHeight = 255;
constexpr int kCheckWidth = 5655;

} // namespace

FrmSettings::FrmSettings(TrayActions &tray, SettingsContext &settings, const Services &services)
    : Form(nullptr, kDialogFlags), CDlg(std::make_unique<CommonDialog>(this)), m_tray(tray),
      m_settings(settings), m_services(services)
{
    setWindowTitle(QStringLiteral("Параметры токбелла"));
    setWindowIcon(settingsIcon());
    setClientSizeTwips(6600, 6840);
    buildControls();
    centreOnScreenWhenFirstShown(this);
    markLoaded();
}

FrmSettings::~FrmSettings() = default;

void FrmSettings::buildControls()
{
    // The frames get their titles at the first showing (see prepareFirstShowing).
    FMessage = new QGroupBox;
    placeTwips(FMessage, this, 240, 240, 6135, 4215);
    FProgram = new QGroupBox;
    placeTwips(FProgram, this, 240, 4560, 6135, 1455);

    // A value label is named after its row caption and describes itself with its value.
    auto row = [this](int top, const QString &caption, QWidget *holder, int holderWidth,
                      std::function<QString()> value, QPushButton *&editor,
                      const QString &editorName) {
        auto *info = new Label(caption);
        placeTwips(info, FMessage, kCaptionLeft, top, kValueLeft - kCaptionLeft, kRowHeight);
        placeTwips(holder, FMessage, kValueLeft, top, holderWidth, kRowHeight);
        m_rows.push_back({info, holder, holderWidth});
        QString name = caption;
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        describeValue(holder, name, info, std::move(value));
        editor = new QPushButton(QStringLiteral("..."));
        editor->setAccessibleName(editorName);
        placeTwips(editor, FMessage, kEditorLeft, top, 615, kRowHeight);
    };
    // The value labels hold settings of any length; QLabel would lay out all of one at every
    // paint, so it is given only what the row can show.
    auto textOf = [](Label *label) {
        label->setShowsOnlyWhatFits(true);
        return [label] { return label->caption(); };
    };
    auto colourOf = [](const ColorBox *box) {
        return [box] { return toQColor(box->backColor()).name(QColor::HexRgb).toUpper(); };
    };
    LCaptionString = new Label(QStringLiteral("#"));
    row(360, QStringLiteral("Текст заголовка:"), LCaptionString, 2535, textOf(LCaptionString),
        CmdEnterCaptionString, QStringLiteral("Изменить текст заголовка"));
    LMessageString = new Label(QStringLiteral("#"));
    row(720, QStringLiteral("Текст сообщения:"), LMessageString, 2535, textOf(LMessageString),
        CmdEnterMessageString, QStringLiteral("Изменить текст сообщения"));
    PFormColor = new ColorBox;
    row(1080, QStringLiteral("Фон окна:"), PFormColor, 615, colourOf(PFormColor),
        CmdBrowseFormColor, QStringLiteral("Выбрать фон окна"));
    PMessageColor = new ColorBox;
    row(1440, QStringLiteral("Фон сообщения:"), PMessageColor, 615, colourOf(PMessageColor),
        CmdBrowseMessageColor, QStringLiteral("Выбрать фон сообщения"));
    LFontName = new Label(QStringLiteral("#"));
    row(1800, QStringLiteral("Шрифт сообщения:"), LFontName, 2535, textOf(LFontName), CmdBrowseFont,
        QStringLiteral("Выбрать шрифт сообщения"));
    LSoundString = new Label(QStringLiteral("#"));
    row(2160, QStringLiteral("Аудио файл:"), LSoundString, 2535, textOf(LSoundString),
        CmdBrowseSoundString, QStringLiteral("Выбрать аудио файл"));
    LMessageTime = new Label(QStringLiteral("#"));
    row(2520, QStringLiteral("Время показа:"), LMessageTime, 2535, textOf(LMessageTime),
        CmdEnterMessageTime, QStringLiteral("Изменить время показа"));

    CPlaySound = new CheckBox(QStringLiteral("&Воспроизводить звук при показе сообщения"));
    placeTwips(CPlaySound, FMessage, kCaptionLeft, 3000, kCheckWidth, kRowHeight);
    CTransEffect = new CheckBox(QStringLiteral("&Использовать эффект полупрозрачности окна"));
    placeTwips(CTransEffect, FMessage, kCaptionLeft, 3360, kCheckWidth, kRowHeight);
    CRoundedEffect = new CheckBox(QStringLiteral("И&спользовать эффект закругления углов"));
    placeTwips(CRoundedEffect, FMessage, kCaptionLeft, 3720, kCheckWidth, kRowHeight);

    CAlwaysOnTop = new CheckBox(QStringLiteral("&Установить все окна поверх остальных"));
    placeTwips(CAlwaysOnTop, FProgram, kCaptionLeft, 360, kCheckWidth, kRowHeight);
    CHotKeys = new CheckBox(QStringLiteral("&Реагировать на горячие клавиши (Ctrl+Shift+F1)"));
    placeTwips(CHotKeys, FProgram, kCaptionLeft, 720, kCheckWidth, kRowHeight);
    LAbout = new Label(QStringLiteral("Просмотреть сведения об этой программе..."));
    placeTwips(LAbout, FProgram, kCaptionLeft, 1080, kCheckWidth, kRowHeight);
    new LinkMouse(
        LAbout, [this] { LAbout_MouseDown(); }, [this] { LAbout_MouseUp(); },
        [this] { LAbout_Click(); });

    CmdTest = new QPushButton(QStringLiteral("&Показать..."));
    placeTwips(CmdTest, this, 240, 6360, 1215, 375);
    CmdOK = new QPushButton(QStringLiteral("&ОК"));
    placeTwips(CmdOK, this, 3840, 6360, 1215, 375);
    CmdCancel = new QPushButton(QStringLiteral("От&мена"));
    placeTwips(CmdCancel, this, 5160, 6360, 1215, 375);

    // Enter is OK wherever the focus is: no other button takes it over when focused.
    CmdOK->setDefault(true);
    const QList<QWidget *> order = {CmdOK,
                                    CmdCancel,
                                    CmdTest,
                                    CmdEnterCaptionString,
                                    CmdEnterMessageString,
                                    CmdBrowseFormColor,
                                    CmdBrowseMessageColor,
                                    CmdBrowseFont,
                                    CmdBrowseSoundString,
                                    CmdEnterMessageTime,
                                    CPlaySound,
                                    CTransEffect,
                                    CRoundedEffect,
                                    CAlwaysOnTop,
                                    CHotKeys,
                                    LAbout};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QWidget *w : order) {
        if (auto *button = qobject_cast<QPushButton *>(w); button && button != CmdOK)
            button->setAutoDefault(false);
    }
    CmdOK->setFocus();

    connect(CmdOK, &QPushButton::clicked, this, &FrmSettings::CmdOK_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmSettings::CmdCancel_Click);
    connect(CmdTest, &QPushButton::clicked, this, &FrmSettings::CmdTest_Click);
    connect(CmdEnterCaptionString, &QPushButton::clicked, this,
            &FrmSettings::CmdEnterCaptionString_Click);
    connect(CmdEnterMessageString, &QPushButton::clicked, this,
            &FrmSettings::CmdEnterMessageString_Click);
    connect(CmdBrowseFormColor, &QPushButton::clicked, this,
            &FrmSettings::CmdBrowseFormColor_Click);
    connect(CmdBrowseMessageColor, &QPushButton::clicked, this,
            &FrmSettings::CmdBrowseMessageColor_Click);
    connect(CmdBrowseFont, &QPushButton::clicked, this, &FrmSettings::CmdBrowseFont_Click);
    connect(CmdBrowseSoundString, &QPushButton::clicked, this,
            &FrmSettings::CmdBrowseSoundString_Click);
    connect(CmdEnterMessageTime, &QPushButton::clicked, this,
            &FrmSettings::CmdEnterMessageTime_Click);
    connect(CAlwaysOnTop, &CheckBox::valueClicked, this, &FrmSettings::CAlwaysOnTop_Click);

    // Qt polishes every new widget in the next pass of the event loop, shown or not, and gives
    // a label that takes the focus (the link) a text document then, whose layout loads the
    // font database. Showing the window polishes it and all its controls anyway.
    QCoreApplication::removePostedEvents(this, QEvent::PolishRequest);
    for (QWidget *control : findChildren<QWidget *>())
        QCoreApplication::removePostedEvents(control, QEvent::PolishRequest);
}

// Everything here measures text, and the first text measured in the process loads the font
// database (fontconfig reads and parses its whole configuration): done at start-up, that would
// delay the tray icon by more than the rest of the start. The holders are filled long before.
void FrmSettings::prepareFirstShowing()
{
    m_prepared = true;
    FMessage->setTitle(QStringLiteral("Сообщение"));
    FProgram->setTitle(QStringLiteral("Программа"));
    fitCaptionColumn();
}

void FrmSettings::fitCaptionColumn()
{
    // The layout was drawn for a narrower font than desktops use here: when a row caption is
    // wider than its column, the values move right into the free space before the "..."
    // buttons, so that no caption is cut. With a narrow font the layout is the drawn one.
    constexpr int kGap = 4;
    int widest = 0;
    for (const Row &r : m_rows)
        widest = std::max(widest, r.caption->fontMetrics().horizontalAdvance(r.caption->text()));
    const int captionLeft = twipsToPixels(kCaptionLeft);
    const int editorLeft = twipsToPixels(kEditorLeft);
    const int valueLeft = std::max(twipsToPixels(kValueLeft), captionLeft + widest + kGap);
    for (const Row &r : m_rows) {
        const int width =
            std::max(0, std::min(twipsToPixels(r.holderWidth), editorLeft - kGap - valueLeft));
        r.caption->resize(valueLeft - captionLeft, r.caption->height());
        r.holder->setGeometry(valueLeft, r.holder->y(), width, r.holder->height());
    }
}

void FrmSettings::changeEvent(QEvent *event)
{
    Form::changeEvent(event);
    if (m_prepared && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitCaptionColumn();
}

void FrmSettings::fillHolders(SettingsHolders &holders)
{
    holders.LCaptionString = LCaptionString;
    holders.LMessageString = LMessageString;
    holders.LSoundString = LSoundString;
    holders.LMessageTime = LMessageTime;
    holders.PFormColor = PFormColor;
    holders.PMessageColor = PMessageColor;
    holders.CTransEffect = CTransEffect;
    holders.CPlaySound = CPlaySound;
    holders.CAlwaysOnTop = CAlwaysOnTop;
    holders.CHotKeys = CHotKeys;
    holders.CRoundedEffect = CRoundedEffect;
}

FrmInput &FrmSettings::frmInput()
{
    if (!m_frmInput)
        m_frmInput = new FrmInput(this, [this] { return std::int32_t(CAlwaysOnTop->value()); });
    return *m_frmInput;
}

FrmAbout &FrmSettings::frmAbout()
{
    if (!m_frmAbout)
        m_frmAbout = new FrmAbout(
            this, [this] { return std::int32_t(CAlwaysOnTop->value()); }, m_services);
    return *m_frmAbout;
}

Form *FrmSettings::frmInputIfCreated() const
{
    return m_frmInput;
}

Form *FrmSettings::frmAboutIfCreated() const
{
    return m_frmAbout;
}

void FrmSettings::InitSettingsForm()
{
    LFontName->setCaption(m_settings.holders.program->MessageFont[FontNameElement].toText());
    LAbout->setForeColor(GetSysColor(COLOR_HIGHLIGHT));
    SetTopMost(this, CAlwaysOnTop->value());
    CmdOK->setFocus();
}

void FrmSettings::CmdOK_Click()
{
    SaveSettings(m_settings);
    requestUnload();
}

void FrmSettings::CmdCancel_Click()
{
    requestUnload();
}

void FrmSettings::CmdTest_Click()
{
    SaveSettings(m_settings);
    requestUnload();
    m_tray.MnuShowMessage_Click();
}

void FrmSettings::CAlwaysOnTop_Click()
{
    SetTopMost(this, CAlwaysOnTop->value());
}

void FrmSettings::LAbout_MouseDown()
{
    LAbout->setForeColor(GetSysColor(COLOR_WINDOW));
}

void FrmSettings::LAbout_MouseUp()
{
    LAbout->setForeColor(GetSysColor(COLOR_HIGHLIGHT));
}

void FrmSettings::LAbout_Click()
{
    frmAbout().showModal();
}

void FrmSettings::formUnload(bool &cancel)
{
    hide();
    m_tray.loadTray();
    cancel = true;
}

void FrmSettings::showEvent(QShowEvent *event)
{
    if (!m_prepared)
        prepareFirstShowing();
    // QDialog centres a window on every showing until it counts as placed; this one is
    // centred once and then stays where the user moves it.
    Form::showEvent(event);
    if (!event->spontaneous())
        setAttribute(Qt::WA_Moved, true);
}

void FrmSettings::editText(Label *holder, const QString &formCaption, const QString &taskCaption,
                           int maxLength)
{
    FrmInput &input = frmInput();
    input.iFormCaption = formCaption;
    input.iTaskCaption = taskCaption;
    input.iMaxLength = maxLength;
    input.iInString = holder->caption();
    input.showModal();
    if (!input.iCancelError)
        holder->setCaption(input.iOutString);
}

void FrmSettings::CmdEnterCaptionString_Click()
{
    editText(LCaptionString, QStringLiteral("Текст заголовка"),
             QStringLiteral("Введите текст заголовка сообщения:"), 40);
}

void FrmSettings::CmdEnterMessageString_Click()
{
    editText(LMessageString, QStringLiteral("Текст сообщения"),
             QStringLiteral("Введите текст сообщения:"), 255);
}

void FrmSettings::CmdEnterMessageTime_Click()
{
    editText(LMessageTime, QStringLiteral("Время показа"),
             QStringLiteral("Введите время показа сообщения:"), 8);
}

void FrmSettings::editColor(ColorBox *holder)
{
    CDlg->Flags = CommonDialog::CC_RGBINIT;
    CDlg->Color = holder->backColor();
    if (!CDlg->ShowColor())
        return;
    holder->setBackColor(CDlg->Color);
}

void FrmSettings::CmdBrowseFormColor_Click()
{
    editColor(PFormColor);
}

void FrmSettings::CmdBrowseMessageColor_Click()
{
    editColor(PMessageColor);
}

void FrmSettings::CmdBrowseFont_Click()
{
    MessageFontRecord &font = m_settings.holders.program->MessageFont;
    const QLocale &locale = m_settings.locale;
    const auto color = font[FontColorElement].toInt32();
    if (!color)
        return;
    CDlg->Color = RgbValue(*color);
    CDlg->FontName = font[FontNameElement].toText();
    const auto size = font[FontSizeElement].toReal(locale);
    if (!size)
        return;
    CDlg->FontSize = *size;
    bool *const flags[] = {&CDlg->FontBold, &CDlg->FontItalic, &CDlg->FontUnderline,
                           &CDlg->FontStrikethru};
    for (int i = 0; i < 4; ++i) {
        const auto flag = font[FontBoldElement + i].toBool(locale);
        if (!flag)
            return;
        *flags[i] = *flag;
    }
    CDlg->Flags = CommonDialog::CF_EFFECTS;
    if (!CDlg->ShowFont())
        return;

    font[FontColorElement] = std::int32_t(CDlg->Color);
    font[FontNameElement] = CDlg->FontName;
    font[FontSizeElement] = CDlg->FontSize;
    font[FontBoldElement] = CDlg->FontBold;
    font[FontItalicElement] = CDlg->FontItalic;
    font[FontUnderlineElement] = CDlg->FontUnderline;
    font[FontStrikethruElement] = CDlg->FontStrikethru;
    LFontName->setCaption(CDlg->FontName);
}

void FrmSettings::CmdBrowseSoundString_Click()
{
    CDlg->DialogTitle = QStringLiteral("Открытие звукового файла");
    CDlg->FileName = QStringLiteral("*.wav");
    CDlg->Filter = QStringLiteral("Windows Audio|*.wav|Все файлы|*.*");
    CDlg->Flags = CommonDialog::OFN_FILEMUSTEXIST;
    if (!CDlg->ShowOpen())
        return;
    if (!CDlg->FileName.isEmpty())
        LSoundString->setCaption(CDlg->FileName);
}

} // namespace tockbell
