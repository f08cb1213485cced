#include "dialogs/frminput.h"

#include "platform/widgets/centreonscreen.h"
#include "platform/widgets/label.h"
#include "platform/widgets/textbox.h"
#include "platform/widgets/twips.h"
#include "shared/programicon.h"

#include <QPushButton>
#include <algorithm>

namespace tockbell {
namespace {

// What a field without a limit of its own takes.
constexpr int kUnlimitedLength = 32767;

} // namespace

FrmInput::FrmInput(QWidget *owner, std::function<std::int32_t()> alwaysOnTop)
    : Form(owner, kDialogFlags)
{
    setAlwaysOnTopSource(std::move(alwaysOnTop));
    setWindowIcon(settingsIcon());
    setClientSizeTwips(4920, 1680);
    centreOverOwnerWhenShown(this);

    LTask = new Label(QStringLiteral("#"));
    placeTwips(LTask, this, 240, 240, 4455, 255);
    TString = new TextBox(QStringLiteral("#"));
    placeTwips(TString, this, 240, 600, 4455, 255);
    CmdOK = new QPushButton(QStringLiteral("&ОК"));
    placeTwips(CmdOK, this, 2160, 1200, 1215, 375);
    CmdCancel = new QPushButton(QStringLiteral("От&мена"));
    placeTwips(CmdCancel, this, 3480, 1200, 1215, 375);
    // The prompt labels the field for screen readers.
    LTask->setBuddy(TString);
    CmdOK->setDefault(true);
    // Enter is OK wherever the focus is; a focused Cancel is pressed with the space bar.
    CmdCancel->setAutoDefault(false);

    setTabOrder(TString, CmdOK);
    setTabOrder(CmdOK, CmdCancel);

    connect(CmdOK, &QPushButton::clicked, this, &FrmInput::CmdOK_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmInput::CmdCancel_Click);
    connect(TString, &QLineEdit::textChanged, this, &FrmInput::limitLength);
    // Not QLineEdit::isModified: changing the maximum length sets the text again and clears it.
    connect(TString, &QLineEdit::textEdited, this, [this] { m_edited = true; });
}

void FrmInput::limitLength()
{
    // An initial text longer than the limit stays whole; the field then takes no more
    // characters until it is back within the limit. QLineEdit::setMaxLength would cut it.
    const int limit =
        iMaxLength > 0 ? std::min<std::int32_t>(iMaxLength, kUnlimitedLength) : kUnlimitedLength;
    TString->setMaxLength(std::max(limit, int(TString->text().size())));
}

void FrmInput::formLoad()
{
    iOutString.clear();
    iCancelError = false;
    setWindowTitle(iFormCaption);
    LTask->setCaption(iTaskCaption);
    TString->setAccessibleName(iTaskCaption);
    TString->setMaxLength(kUnlimitedLength);
    TString->setText(iInString);
    limitLength();
    TString->setSelection(0, int(TString->text().size()));
    TString->setFocus();
    m_edited = false;
}

void FrmInput::CmdOK_Click()
{
    requestUnload();
}

void FrmInput::CmdCancel_Click()
{
    iCancelError = true;
    requestUnload();
}

void FrmInput::reject()
{
    CmdCancel_Click();
}

void FrmInput::formUnload(bool &cancel)
{
    Q_UNUSED(cancel);
    // A field left as it was gives back the text it was given: a one-line field of at most
    // 32767 characters shows a stored text with line breaks, or a longer one, only in part.
    iOutString = m_edited ? TString->text() : iInString;
}

} // namespace tockbell
