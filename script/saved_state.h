// The running scripts' records in a script-state table, which save slots,
// backlog entries and choice records carry: running script i goes under key
// 0xFFFF0000 + i as {name, cursor, 0}; the current (last) one holds the
// checkpoint number of system value 52 instead of its cursor, and 1.
#pragma once
#include <memory>
#include <vector>

#include "script/flag.h"
#include "script/script.h"
#include "script/value_table.h"

// Replaces the table's running-script records by those of the scripts
// (outermost first; at most 0x10000 are kept).
void SaveRunningScripts(VALUE_TABLE& table, const std::vector<std::shared_ptr<CScript>>& running,
                        const FLAG_OBJECT& store);
