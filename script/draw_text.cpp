/*
 * Reads and sets single integer system values of the variable store, and fills a text drawing
 * record from the text system values. An index past the store's system values reads as 0 and
 * writes nothing.
 */
#include "script/draw_text.h"

int32_t SystemInt(const FLAG_OBJECT& store, uint32_t index) {
    return index < store.systemValues.size() ? store.systemValues[index].integer : 0;
}

void SetSystemInt(FLAG_OBJECT& store, uint32_t index, int32_t value) {
    if (index >= store.systemValues.size()) return;
    SCRIPT_VALUE& v = store.systemValues[index];
    v.type = kValueInteger;
    v.integer = value;
}

tagDRAW_TEXT_PARAM MakeTextRecord(const FLAG_OBJECT& store, const CStringUTF8& text) {
    tagDRAW_TEXT_PARAM r;
    r.text = text;
    r.textColor = SystemInt(store, kSysTextColor);
    r.edgeColor = SystemInt(store, kSysEdgeColor);
    r.style = SystemInt(store, kSysTextStyle);
    r.lineStartX = SystemInt(store, kSysLineStartX);
    r.lineStartY = SystemInt(store, kSysLineStartY);
    r.rightLimit = SystemInt(store, kSysRightLimit);
    r.bottomLimit = SystemInt(store, kSysBottomLimit);
    // The line-breaking rule is set on in every record and is never taken from the store.
    r.lineBreakRule = 1;
    r.layer = SystemInt(store, kSysTextLayer);
    return r;
}
