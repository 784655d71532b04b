/*
 * Keeps the screen manager's language tables and shows their texts. SelectTable reloads the tables
 * from the document's data archive and remembers a failed name, so that failure is reported only
 * once. LayoutMessage lays out through a short-lived CMessageText and carries its kinsoku state
 * over to the next call.
 */
#include "ui/system_language.h"

#include <new>

#include "app/document.h"
#include "core/config.h"
#include "ui/message_text.h"
#include "ui/message_window.h"

void CSystemLanguage::SelectTable(const CStringUTF8& baseName) {
    CVelmorDoc* doc = CVelmorDoc::GetInstance();
    // With no data archive, neither the tables nor the failure record change.
    if (doc->dataArchive == nullptr) return;
    // Every text shown selects its table again: a table that failed is
    // reported once, until another table is selected.
    if (failed_ && failedName_ == baseName) return;
    try {
        CLanguageTable::Create(holder_, *doc->dataArchive, baseName);
        // Success forgets the failure, so a later failure of the same name is reported again.
        failed_ = false;
    } catch (const CStringUTF8& error) {
        failed_ = true;
        failedName_ = baseName;
        doc->ReportScriptError(error);
    }
}

void CSystemLanguage::LayoutMessage(int32_t id) {
    CVelmorDoc* doc = CVelmorDoc::GetInstance();
    CMessageText text(*doc, &holder_, doc->language);
    // The kinsoku state is copied in and back out so it carries over from one message to the next.
    text.kinsokuState = kinsokuState_;
    text.LayoutMessage(id);
    kinsokuState_ = text.kinsokuState;
}

CStringUTF8 CSystemLanguage::GetText(int32_t id) {
    return holder_.GetText(CVelmorDoc::GetInstance()->language, id);
}

std::unique_ptr<IScreenMessageWindow> CScreenFactory::CreateMessageWindow() {
    return std::make_unique<CScreenMessageWindow>();
}

std::unique_ptr<ISystemLanguage> CScreenFactory::CreateSystemLanguage() {
    // Allocation failure gives a null pointer instead of throwing.
    return std::unique_ptr<ISystemLanguage>(new (std::nothrow) CSystemLanguage());
}
