/*
 * Checks plat::SplitPath, which splits a UTF-16 path into drive, directory, file name and
 * extension, taking both slash kinds as separators. A table of paths is checked part by part, and
 * a second test shows long parts cut to the buffer size given.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/path.h"

namespace {

struct SplitCase {
    std::u16string path, drive, dir, fname, ext;
};

TEST(PathTest, SplitAcceptsBothSeparators) {
    // The last dot starts the extension, so ".hidden" is all extension and "x.tar.gz" keeps ".tar"
    // in the name.
    const SplitCase cases[] = {
        {u"C:\\dir\\sub/name.ext", u"C:", u"\\dir\\sub/", u"name", u".ext"},
        {u"C:name", u"C:", u"", u"name", u""},
        {u"/Config/MesWnd/Speed", u"", u"/Config/MesWnd/", u"Speed", u""},
        {u"a/b.c\\d", u"", u"a/b.c\\", u"d", u""},
        {u"Save\\", u"", u"Save\\", u"", u""},
        {u"x.tar.gz", u"", u"", u"x.tar", u".gz"},
        {u".hidden", u"", u"", u"", u".hidden"},
        {u"dir/name.", u"", u"dir/", u"name", u"."},
        {u"ゲーム/データ.arc", u"", u"ゲーム/", u"データ", u".arc"},
        {u"", u"", u"", u"", u""},
    };
    for (const SplitCase& c : cases) {
        plat::PathParts p = plat::SplitPath(c.path);
        EXPECT_EQ(p.drive, c.drive);
        EXPECT_EQ(p.dir, c.dir);
        EXPECT_EQ(p.fname, c.fname);
        EXPECT_EQ(p.ext, c.ext);
    }
}

TEST(PathTest, PartsAreCutToTheirBuffer) {
    const std::u16string longName(300, u'n');
    // A 300-unit name with a 261-unit buffer keeps 260 units, one fewer than the buffer. The
    // directory and extension stay whole.
    plat::PathParts p = plat::SplitPath(u"d/" + longName + u".e", 261);
    EXPECT_EQ(p.fname.size(), 260u);
    EXPECT_EQ(p.dir, u"d/");
    EXPECT_EQ(p.ext, u".e");
    // Without a size, the same name is cut to 259 units.
    EXPECT_EQ(plat::SplitPath(u"d/" + longName).fname.size(), 259u);
}

}  // namespace
