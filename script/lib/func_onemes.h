// Library 24: the read-text record, one bit per message number, kept by the
// interpreter and stored whole (no header) in "onemes.dat" in the save folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/lib/func.h"

class CFuncOneMes : public IFunc {
public:
    // The most messages the record may hold (2 MB of bits): a game has a
    // few ten thousand. A larger count is reported and the record kept.
    static constexpr int32_t kMaxMessages = 1 << 24;

    explicit CFuncOneMes(CScriptDocument& doc);
    void Execute(CScript& script) override;

    // A record that is not there is told in a plain box (the run goes on
    // with the record it has).
    void LoadReadText();
    // Writes through a temporary file; a failure is reported. The pages the
    // file held when the run began are kept in every write, however the run
    // came by its record (a start that did not read the file back, a clear):
    // so the file is read before the run's first write, and while it is
    // there but cannot be read it is not written over.
    void SaveReadText();
    void MarkRead(int32_t n);
    int32_t IsRead(int32_t n);

private:
    // Keeps what the file held as the run's start, unless it is known.
    void NoteStart(const std::string& bytes);

    std::vector<uint8_t>* bits_;
};
