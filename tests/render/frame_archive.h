// Mask frames ("%02u.bin") in an archive of our own, installed as the sprite
// layers' frame source for one test.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/archive.h"
#include "render/sprite_layer.h"
#include "tests/tools/archive_writer.h"
#include "tests/tools/temp_dir.h"

// An archive manager that counts the entries it opens.
class CountingArchive : public CArchiveManager {
public:
    using CArchiveManager::CArchiveManager;
    void OpenEntry(CStringUTF8 name) override {
        ++opens;
        CArchiveManager::OpenEntry(name);
    }
    int opens = 0;
};

class FrameArchive {
public:
    explicit FrameArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
        ArchiveWriter writer;
        for (const auto& [name, bytes] : entries) writer.Add(name, bytes);
        EXPECT_TRUE(writer.Save(dir_.File("mask.arc")));
        archive = std::make_unique<CountingArchive>(CStringUTF8(dir_.File("mask.arc").c_str()),
                                                    false, true);
        CSpriteLayer::SetFrameArchive(archive.get());
    }
    ~FrameArchive() { CSpriteLayer::SetFrameArchive(nullptr); }
    std::unique_ptr<CountingArchive> archive;

private:
    TempDir dir_;
};
