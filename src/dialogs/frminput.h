#pragma once

#include "platform/widgets/form.h"
#include "platform/widgets/textbox.h"

#include <QString>
#include <cstdint>
#include <functional>

class QPushButton;

namespace tockbell {

class Label;

// A one-line text prompt. The caller sets the i-properties, shows it modal and reads
// iCancelError and iOutString after it has closed; the properties outlive each showing.
class FrmInput : public Form {
    Q_OBJECT
public:
    // alwaysOnTop gives the settings dialog's on-top check state at each activation.
    FrmInput(QWidget *owner, std::function<std::int32_t()> alwaysOnTop);

    QString iFormCaption;
    QString iTaskCaption;
    std::int32_t iMaxLength = 0;
    QString iInString;
    QString iOutString;
    bool iCancelError = false;

    void CmdOK_Click();
    void CmdCancel_Click();

    Label *LTask = nullptr;
    TextBox *TString = nullptr;
    QPushButton *CmdOK = nullptr;
    QPushButton *CmdCancel = nullptr;

protected:
    void formLoad() override;
    void formUnload(bool &cancel) override;
    void reject() override;

private:
    void limitLength();

    // The user changed the field's text in this showing.
    bool m_edited = false;
};

} // namespace tockbell
