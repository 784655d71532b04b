// The screen manager's system language table and the maker through which
// the manager gets it: one language table holder whose texts are shown with
// the message text layout in the document's language.
#pragma once
#include <memory>

#include "app/screen_manager.h"
#include "ui/language_table.h"

class CSystemLanguage : public ISystemLanguage {
public:
    // Reads the four tables of the base name from the document's data
    // archive unless they are the ones held; a failure is shown in a message
    // box and leaves no table. Selecting the same name again after a failure
    // reads and reports nothing until another name has been selected.
    void SelectTable(const CStringUTF8& baseName) override;
    void LayoutMessage(int32_t id) override;
    CStringUTF8 GetText(int32_t id) override;

    const LANGUAGE_TABLE_HOLDER& Holder() const { return holder_; }

private:
    LANGUAGE_TABLE_HOLDER holder_;
    int32_t kinsokuState_ = 0;
    bool failed_ = false;     // the last selection could not be read
    CStringUTF8 failedName_;  // its name
};

// The message-window subsystem's maker of the screen manager's objects.
class CScreenFactory : public IScreenFactory {
public:
    std::unique_ptr<ISystemLanguage> CreateSystemLanguage() override;
    // The message window (a CMesWnd).
    std::unique_ptr<IScreenMessageWindow> CreateMessageWindow() override;
};
