// Library 24: the read-text record, one bit per message number, kept by the
// interpreter and stored whole (no header) in "onemes.dat" in the save folder.
#pragma once
#include <cstdint>
#include <vector>

#include "script/lib/func.h"

class CFuncOneMes : public IFunc {
public:
    // The most messages the record may hold (2 MB of bits): a game has a
    // few ten thousand. A larger count is reported and the record kept.
    static constexpr int32_t kMaxMessages = 1 << 24;

    explicit CFuncOneMes(CScriptDocument& doc);
    void Execute(CScript& script) override;

    void LoadReadText();
    // Writes through a temporary file; a failure is reported.
    void SaveReadText();
    void MarkRead(int32_t n);
    int32_t IsRead(int32_t n);

private:
    std::vector<uint8_t>* bits_;
};
