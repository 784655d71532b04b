/*
 * Fills a text drawing record from the store's text system values; a system value the store lacks
 * reads as 0.
 */
#include "script/lib/draw_text.h"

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
    // Line breaking is switched on in every record, whatever the store holds.
    r.lineBreakRule = 1;
    r.layer = SystemInt(store, kSysTextLayer);
    return r;
}
