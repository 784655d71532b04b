/*
 * Holds the texts shown to the player about files the engine cannot use, in four languages, and
 * picks one by language and kind. BrokenFileFormat and FileErrorFormat index two static tables by
 * a clamped language row and an enum value. FileErrorText maps a platform error number onto the
 * FileError texts and falls back to a numbered text. TellFixedText joins a message whose words are
 * fixed in one language with its translation and a reason. The player's language is one atomic
 * read by any thread that reports a file problem; it starts at 3 until SetPlayerLanguage stores
 * the value from the settings.
 */
#include "core/broken_file_text.h"

#include <atomic>

#include "core/folder_change.h"
#include "platform/file.h"

namespace {

// Indexed by language, then by BrokenFile.
const char* const kFormats[4][31] = {
    {
        "The flag file is damaged.\n%s",
        "The archive's header cannot be read.\n%s",
        "The file could not be read.\n%s",
        "The settings file is damaged, so the settings were reset to their defaults.\n"
        "The damaged file is kept as:\n%s",
        "The voice file is damaged and cannot be played.\n%s\n%s",
        "The flag file %s is damaged, so it was made anew.\n"
        "Every save whose files are whole is listed again.\n"
        "What the file recorded, such as the gallery and the endings, starts afresh.\n"
        "The damaged file is kept as:\n%s",
        "%s\nThe file was left as it is. %s",
        "The game could not be saved.\n%s",
        "%s could not be written.\n%s",
        "%s could not be read.\n%s",
        "The file could not be created.",
        "The file is not there.",
        "The file could not be renamed.",
        "The archive file could not be opened.",
        "The flag file %s is damaged and could not be made anew.\n%s\n"
        "The file was left as it is. %s",
        "The game cannot be saved until it can be read.",
        "Until it can be read, the saves that use this file cannot be made "
        "(the normal saves work as usual).",
        "%s\nThe settings were reset to their defaults for this run. The file was left as it "
        "is and nothing is written over it, so settings changed now are not kept.",
        "The settings file %s is damaged, so the settings were reset to their defaults.\n"
        "It could not be kept aside:\n%s\n"
        "The file was left as it is and nothing is written over it, so settings changed now "
        "are not kept.",
        "The settings file config.xml is not in the save folder, so the game runs on the "
        "default settings and writes them there when it ends:\n%s",
        "The settings file %s could not be written, so the settings of this run are not kept.\n%s",
        "The save could not be deleted; it is kept as it was.\n%s",
        "The saves could not be deleted; every save is kept as it was.\n%s",
        "The game cannot be saved until the file is made anew (each start tries again).",
        "Until the file is made anew (each start tries again), the saves that use it cannot "
        "be made (the normal saves work as usual).",
        "%s could not be written, so what this run has reached (such as the gallery, the "
        "endings and the music heard) is not kept.\n%s",
        "The settings file %s could not be written. The settings stay in effect and are tried "
        "again when a settings page is left and when the game ends.\n%s",
        "A change of the save folder could not be put back, so the saves cannot be read or "
        "made until it is.",
        "Every save is kept as it was. Free the drive (make it writable, or free space on it) "
        "and start the game again: the start puts the change back.",
        "The save folder holds an unfinished change (%s) that this version cannot read: it "
        "was made by another version of the game, or is damaged. Every file of the save folder "
        "is left as it is, so this run saves nothing, and what it reaches (such as the gallery "
        "and the endings) is not kept.\n"
        "To save again with every save kept, quit and start the version of the game that made "
        "it; or quit, move %s out of its folder and start again: the start then keeps every "
        "save the change left and lists the saves again.",
        "%s had been taken out of the save folder before a change was finished. Every copy of "
        "a save the change left is kept: put back at its own name where that was free, "
        "otherwise under a name ending in .kept, and every save whose files are whole is "
        "listed again.",
    },
    {
        "标志文件已损坏\n%s",
        "无法读取档案的文件头信息\n%s",
        "文件读取失败\n%s",
        "设置文件已损坏，已将设置恢复为初始值。\n损坏的文件已保存为以下名称。\n%s",
        "语音文件已损坏，无法播放\n%s\n%s",
        "标志文件 %s 已损坏，已重新创建。\n"
        "文件完好的存档已全部重新列出。\n"
        "画廊、结局等该文件中的记录已恢复为初始状态。\n"
        "损坏的文件已保存为以下名称。\n%s",
        "%s\n该文件已保持原样。%s",
        "无法保存。\n%s",
        "无法写入 %s。\n%s",
        "无法读取 %s。\n%s",
        "无法创建文件。",
        "文件不存在。",
        "无法重命名文件。",
        "无法打开档案文件。",
        "标志文件 %s 已损坏，但无法重新创建。\n%s\n该文件已保持原样。%s",
        "在能够读取之前无法存档。",
        "在能够读取之前，无法进行使用该文件的存档（普通存档不受影响）。",
        "%s\n本次启动已将设置恢复为初始值。"
        "该文件已保持原样，不会被覆盖，因此更改的设置不会被保存。",
        "设置文件 %s 已损坏，已将设置恢复为初始值。\n无法将其另存为其他名称。\n%s\n"
        "该文件已保持原样，不会被覆盖，因此更改的设置不会被保存。",
        "存档文件夹中没有设置文件 config.xml，将以初始设置运行，并在结束时写入以下文件夹。\n%s",
        "无法写入设置文件 %s，因此本次的设置未被保存。\n%s",
        "无法删除存档，该存档保持原样。\n%s",
        "无法删除全部存档，所有存档保持原样。\n%s",
        "在该文件重新创建之前无法存档（每次启动时都会再次尝试）。",
        "在该文件重新创建之前（每次启动时都会再次尝试），"
        "无法进行使用该文件的存档（普通存档不受影响）。",
        "无法写入 %s，因此本次游戏的进度（画廊、结局、听过的音乐等）未被保存。\n%s",
        "无法写入设置文件 %s。设置仍然有效，将在离开设置页面时和游戏结束时再次尝试写入。\n%s",
        "无法撤销对存档文件夹的更改，在撤销之前无法读取或保存存档。",
        "所有存档均保持原样。请让驱动器恢复可用（使其可写入或腾出空间），然后重新启动游戏，"
        "启动时会撤销该更改。",
        "存档文件夹中有一项未完成的更改 (%s)，本版本无法读取：它由其他版本的游戏生成，或已损坏。"
        "存档文件夹中的所有文件均保持原样，因此本次运行不会保存任何内容，"
        "进行到的内容（画廊、结局等）也不会被保存。\n"
        "若要在保留所有存档的情况下再次保存，请退出并启动生成它的游戏版本；"
        "或退出后将 %s "
        "移出其所在文件夹，再重新启动：启动时会保留该更改留下的所有存档，并重新列出存档。",
        "在一项更改完成之前，%s 已被移出存档文件夹。该更改留下的存档副本均已保留："
        "原名称空闲时放回原名称，否则以 .kept 结尾的名称保留；文件完好的存档已全部重新列出。",
    },
    {
        "旗標檔案已損壞\n%s",
        "無法讀取封存檔的標頭資訊\n%s",
        "檔案讀取失敗\n%s",
        "設定檔已損壞，已將設定還原為初始值。\n損壞的檔案已保存為以下名稱。\n%s",
        "語音檔案已損壞，無法播放\n%s\n%s",
        "旗標檔案 %s 已損壞，已重新建立。\n"
        "檔案完好的存檔已全部重新列出。\n"
        "圖庫、結局等該檔案中的記錄已還原為初始狀態。\n"
        "損壞的檔案已保存為以下名稱。\n%s",
        "%s\n該檔案已保持原樣。%s",
        "無法存檔。\n%s",
        "無法寫入 %s。\n%s",
        "無法讀取 %s。\n%s",
        "無法建立檔案。",
        "檔案不存在。",
        "無法重新命名檔案。",
        "無法開啟封存檔。",
        "旗標檔案 %s 已損壞，但無法重新建立。\n%s\n該檔案已保持原樣。%s",
        "在能夠讀取之前無法存檔。",
        "在能夠讀取之前，無法進行使用該檔案的存檔（一般存檔不受影響）。",
        "%s\n本次啟動已將設定還原為初始值。"
        "該檔案已保持原樣，不會被覆寫，因此變更的設定不會被保存。",
        "設定檔 %s 已損壞，已將設定還原為初始值。\n無法將其另存為其他名稱。\n%s\n"
        "該檔案已保持原樣，不會被覆寫，因此變更的設定不會被保存。",
        "存檔資料夾中沒有設定檔 config.xml，將以初始設定執行，並在結束時寫入以下資料夾。\n%s",
        "無法寫入設定檔 %s，因此本次的設定未被保存。\n%s",
        "無法刪除存檔，該存檔保持原樣。\n%s",
        "無法刪除全部存檔，所有存檔保持原樣。\n%s",
        "在該檔案重新建立之前無法存檔（每次啟動時都會再次嘗試）。",
        "在該檔案重新建立之前（每次啟動時都會再次嘗試），"
        "無法進行使用該檔案的存檔（一般存檔不受影響）。",
        "無法寫入 %s，因此本次遊戲的進度（圖庫、結局、聽過的音樂等）未被保存。\n%s",
        "無法寫入設定檔 %s。設定仍然有效，將在離開設定頁面時和遊戲結束時再次嘗試寫入。\n%s",
        "無法復原對存檔資料夾的變更，在復原之前無法讀取或儲存存檔。",
        "所有存檔均保持原樣。請讓磁碟機恢復可用（使其可寫入或騰出空間），然後重新啟動遊戲，"
        "啟動時會復原該變更。",
        "存檔資料夾中有一項未完成的變更 (%s)，本版本無法讀取：它由其他版本的遊戲產生，或已損壞。"
        "存檔資料夾中的所有檔案均保持原樣，因此本次執行不會儲存任何內容，"
        "進行到的內容（圖庫、結局等）也不會被保存。\n"
        "若要在保留所有存檔的情況下再次存檔，請結束並啟動產生它的遊戲版本；"
        "或結束後將 %s "
        "移出其所在資料夾，再重新啟動：啟動時會保留該變更留下的所有存檔，並重新列出存檔。",
        "在一項變更完成之前，%s 已被移出存檔資料夾。該變更留下的存檔副本均已保留："
        "原名稱未被使用時放回原名稱，否則以 .kept 結尾的名稱保留；檔案完好的存檔已全部重新列出。",
    },
    {
        "フラグファイルが壊れています\n%s",
        "アーカイブのヘッダー情報が読み込めません\n%s",
        "ファイルの読み込みに失敗しました\n%s",
        "設定ファイルが壊れていたため、設定を初期値に戻しました。\n"
        "壊れていたファイルは次の名前で残してあります。\n%s",
        "音声ファイルが壊れているため再生できません\n%s\n%s",
        "フラグファイル %s が壊れていたため、作り直しました。\n"
        "壊れていないセーブデータはすべて一覧に戻してあります。\n"
        "ギャラリーやエンディングなどの記録は初期状態に戻りました。\n"
        "壊れていたファイルは次の名前で残してあります。\n%s",
        "%s\nファイルはそのままにしてあります。%s",
        "セーブできませんでした。\n%s",
        "%s に書き込めませんでした。\n%s",
        "%s を読み込めませんでした。\n%s",
        "ファイルを作成できませんでした。",
        "ファイルがありません。",
        "ファイルの名前を変更できませんでした。",
        "アーカイブファイルを開けませんでした。",
        "フラグファイル %s が壊れていますが、作り直せませんでした。\n%s\n"
        "ファイルはそのままにしてあります。%s",
        "読み込めるようになるまでセーブはできません。",
        "読み込めるようになるまで、このファイルを使うセーブはできません"
        "（通常のセーブはできます）。",
        "%s\nこの起動では設定を初期値に戻しました。ファイルはそのままにしてあり上書きしないため、"
        "変更した設定は保存されません。",
        "設定ファイル %s が壊れていたため、設定を初期値に戻しました。\n"
        "別の名前で残すことができませんでした。\n%s\n"
        "ファイルはそのままにしてあり上書きしないため、変更した設定は保存されません。",
        "セーブフォルダーに設定ファイル config.xml がないため、初期設定で起動します。"
        "終了するときに次のフォルダーへ書き込みます。\n%s",
        "設定ファイル %s に書き込めなかったため、今回の設定は保存されていません。\n%s",
        "セーブデータを削除できませんでした。セーブデータはそのままです。\n%s",
        "セーブデータを全削除できませんでした。すべてのセーブデータはそのままです。\n%s",
        "ファイルを作り直せるまでセーブはできません（起動するたびに作り直しを試みます）。",
        "ファイルを作り直せるまで（起動するたびに作り直しを試みます）、"
        "このファイルを使うセーブはできません（通常のセーブはできます）。",
        "%s に書き込めなかったため、今回進めた内容（ギャラリーやエンディング、聴いた曲など）は"
        "保存されていません。\n%s",
        "設定ファイル %s に書き込めませんでした。設定はそのまま有効で、"
        "設定画面を閉じたときと終了するときにもう一度書き込みます。\n%s",
        "セーブフォルダーの変更を元に戻せなかったため、元に戻るまでセーブデータのロードもセーブも"
        "できません。",
        "セーブデータはすべてそのまま残っています。ドライブを使える状態にして（書き込めるようにする"
        "か、"
        "空き領域を作って）から、ゲームをもう一度起動してください。起動時に変更を元に戻します。",
        "セーブフォルダーに、このバージョンでは読めない途中の変更があります。\n%s\n"
        "別のバージョンのゲームで作られたか、壊れています。セーブフォルダーのファイルはすべて"
        "そのままにするため、今回はセーブできず、進めた内容（ギャラリーやエンディングなど）も"
        "保存されません。\n"
        "すべてのセーブデータを残したまま再びセーブするには、終了してそれを作ったバージョンの"
        "ゲームを起動するか、終了して %s をそのフォルダーの外へ移してから起動し直してください。"
        "起動時に、変更が残したセーブデータをすべて残し、一覧に戻します。",
        "変更が終わる前に %s がセーブフォルダーの外へ移されていました。"
        "変更が残したセーブデータのコピーはすべて残してあります。元の名前が空いていればその名前に"
        "戻し、空いていなければ .kept で終わる名前にしました。壊れていないセーブデータは"
        "すべて一覧に戻してあります。",
    },
};

// Indexed by language, then by FileError.
const char* const kFileErrors[4][14] = {
    {
        "The system cannot find the file specified.",
        "The system cannot find the path specified.",
        "The system cannot open the file.",
        "Access is denied.",
        "The process cannot access the file because it is being used by another process.",
        "Reached the end of the file.",
        "There is not enough space on the disk.",
        "The drive is read-only.",
        "The request could not be performed because of an I/O device error.",
        "The file name or its path is too long.",
        "The path cannot be followed: its links lead round in a loop.",
        "A folder stands where the file should be.",
        "The save folder holds an unfinished change (change.jnl) that this version cannot "
        "read: it was made by another version or is damaged. The save folder is left as it is "
        "and nothing is saved. To save again with every save kept, quit and start the version "
        "of the game that made it; or quit, move change.jnl out of the save folder and start "
        "again: the start keeps every save the change left and lists the saves again.",
        "Error %u.",
    },
    {
        "系统找不到指定的文件。",
        "系统找不到指定的路径。",
        "系统无法打开文件。",
        "拒绝访问。",
        "另一个程序正在使用此文件，进程无法访问。",
        "已到文件结尾。",
        "磁盘空间不足。",
        "驱动器为只读状态。",
        "由于 I/O 设备错误，无法运行此项请求。",
        "文件名或路径太长。",
        "无法解析路径：其中的链接形成了循环。",
        "应为文件的位置上是一个文件夹。",
        "存档文件夹中有一项未完成的更改 (change.jnl)，本版本无法读取：它由其他版本生成，"
        "或已损坏。存档文件夹保持原样，不会保存任何内容。若要在保留所有存档的情况下再次保存，"
        "请退出并启动生成它的游戏版本；或退出后将 change.jnl 移出存档文件夹，再重新启动："
        "启动时会保留该更改留下的所有存档，并重新列出存档。",
        "错误 %u。",
    },
    {
        "系統找不到指定的檔案。",
        "系統找不到指定的路徑。",
        "系統無法開啟檔案。",
        "存取被拒。",
        "程序無法存取檔案，因為檔案正由另一個程序使用。",
        "已到檔案結尾。",
        "磁碟空間不足。",
        "磁碟機為唯讀狀態。",
        "因為 I/O 裝置錯誤，所以無法執行要求。",
        "檔案名稱或路徑太長。",
        "無法解析路徑：其中的連結形成了迴圈。",
        "應為檔案的位置上是一個資料夾。",
        "存檔資料夾中有一項未完成的變更 (change.jnl)，本版本無法讀取：它由其他版本產生，"
        "或已損壞。存檔資料夾保持原樣，不會儲存任何內容。若要在保留所有存檔的情況下再次存檔，"
        "請結束並啟動產生它的遊戲版本；或結束後將 change.jnl 移出存檔資料夾，再重新啟動："
        "啟動時會保留該變更留下的所有存檔，並重新列出存檔。",
        "錯誤 %u。",
    },
    {
        "指定されたファイルが見つかりません。",
        "指定されたパスが見つかりません。",
        "ファイルを開くことができません。",
        "アクセスが拒否されました。",
        "プロセスはファイルにアクセスできません。別のプロセスが使用中です。",
        "ファイルの終わりに達しました。",
        "ディスクに十分な空き領域がありません。",
        "ドライブが読み取り専用になっています。",
        "I/O デバイス エラーが発生したため、要求を実行できませんでした。",
        "ファイル名またはパスが長すぎます。",
        "パスをたどれません。リンクが循環しています。",
        "ファイルがあるべき場所にフォルダーがあります。",
        "セーブフォルダーに、このバージョンでは読めない途中の変更 (change.jnl) "
        "があります。別のバージョンで作られたか、壊れています。セーブフォルダーはそのままにし、"
        "何もセーブしません。すべてのセーブデータを残したまま再びセーブするには、終了してそれを"
        "作ったバージョンのゲームを起動するか、終了して change.jnl をセーブフォルダーの外へ移し"
        "てから起動し直してください。起動時に、変更が残したセーブデータをすべて残し、一覧に戻します"
        "。",
        "エラー %u。",
    },
};

// An unknown language reads English, as the game's own texts do.
int32_t Row(int32_t language) {
    // Clamps the row so the fixed-size tables are never indexed out of bounds by language: 0 to 3
    // pass through, and -1, 4 or 99 all become 0, the English row. TellFixedText also compares
    // this clamped row, so an unknown language counts as English there too.
    return language >= 0 && language < 4 ? language : 0;
}

// Read by any thread that reports a failed read (the archive is read on
// helper threads too).
std::atomic<int32_t> gLanguage{3};

}  // namespace

// No check is made on `what`: the enum value is the column, so each row of kFormats must list its
// 31 texts in exactly the enum's order, and a new BrokenFile value needs a text in all four rows
// and a larger inner size. The result is a printf format whose %s count the caller must match:
// kVoice takes two, kNotCreated none.
const char* BrokenFileFormat(BrokenFile what, int32_t language) {
    // The cast turns the uint8_t-based enum into the column index; kFlagFile is column 0 and
    // kCopiesKept column 30.
    return kFormats[Row(language)][static_cast<int>(what)];
}

// Same layout rule as BrokenFileFormat for kFileErrors: 14 columns in FileError order, with kOther
// last. Only kOther's entry holds a conversion (%u), so only that one may be passed to a formatter
// with an argument.
const char* FileErrorFormat(FileError what, int32_t language) {
    // Row clamps the language, but `what` is used unchecked as the column.
    return kFileErrors[Row(language)][static_cast<int>(what)];
}

// Relaxed order is enough because only this one integer is shared; no other data is published
// along with it. Any value may be stored: readers pass it through Row, so an out-of-range language
// reads the English row.
void SetPlayerLanguage(int32_t language) {
    gLanguage.store(language, std::memory_order_relaxed);
}

// Until SetPlayerLanguage runs, this returns the initial 3, so failures reported before the
// settings are known use the Japanese row.
int32_t PlayerLanguage() {
    return gLanguage.load(std::memory_order_relaxed);
}

// Translates a platform error number into the system's wording in the given language. Each known
// platform code maps to its own fixed text; kErrorChangeUnread, the save folder's unreadable
// change journal, gets its own long explanation.
CStringUTF8 FileErrorText(uint32_t error, int32_t language) {
    switch (error) {
        case plat::kErrorFileNotFound:
            return FileErrorFormat(FileError::kFileNotFound, language);
        case plat::kErrorPathNotFound:
            return FileErrorFormat(FileError::kPathNotFound, language);
        case plat::kErrorTooManyOpenFiles:
            return FileErrorFormat(FileError::kTooManyOpenFiles, language);
        case plat::kErrorAccessDenied:
            return FileErrorFormat(FileError::kAccessDenied, language);
        case plat::kErrorSharingViolation:
            return FileErrorFormat(FileError::kSharingViolation, language);
        case plat::kErrorHandleEof:
            return FileErrorFormat(FileError::kEndOfFile, language);
        case plat::kErrorDiskFull:
            return FileErrorFormat(FileError::kDiskFull, language);
        case plat::kErrorWriteProtect:
            return FileErrorFormat(FileError::kWriteProtected, language);
        case plat::kErrorIoDevice:
            return FileErrorFormat(FileError::kIoDevice, language);
        case plat::kErrorFilenameTooLong:
            return FileErrorFormat(FileError::kNameTooLong, language);
        case plat::kErrorCannotResolvePath:
            return FileErrorFormat(FileError::kPathLoops, language);
        case plat::kErrorFolderInstead:
            return FileErrorFormat(FileError::kFolderInstead, language);
        // Grouped with the platform codes so a journal that cannot be read reaches the player
        // through the same path as any failed open or write.
        case kErrorChangeUnread:
            return FileErrorFormat(FileError::kChangeUnread, language);
        // Any other number gets kOther's text with the number filled in: error 1234 in English
        // gives "Error 1234.", and in Japanese gives "エラー 1234。".
        default:
            // Only this branch formats; the cases above return the table text as it stands, so a
            // text with no conversion is never passed through the formatter.
            return MakeFormattedString(FileErrorFormat(FileError::kOther, language), error);
    }
}

// Reads the platform's last error right away, so it must be called before anything else runs that
// could replace that error.
CStringUTF8 LastFileErrorText(int32_t language) {
    return FileErrorText(plat::LastError(), language);
}

// Builds a message of up to three lines: the fixed text; its meaning in the player's language when
// that differs; then the reason. For example, fixed Japanese text X with fixedLanguage 3, player
// language 0, said kNotCreated and reason "Access is denied." gives "X\nThe file could not be
// created.\nAccess is denied.". With player language 3 it gives "X\nAccess is denied.".
CStringUTF8 TellFixedText(const CStringUTF8& fixed, int32_t fixedLanguage, BrokenFile said,
                          int32_t language, const CStringUTF8& reason) {
    // Starts from a copy so the caller's fixed text is left unchanged.
    CStringUTF8 text = fixed;
    // The player's language is clamped but fixedLanguage is not, so a fixedLanguage outside 0 to 3
    // never matches and the translation is always added. `said` must be one of the texts without
    // arguments, because it is appended as it stands and not formatted.
    if (Row(language) != fixedLanguage) {
        text += "\n";
        text += BrokenFileFormat(said, language);
    }
    // An empty reason adds nothing, not even the line break, so the message does not end in a
    // blank line.
    if (!reason.IsEmpty()) {
        text += "\n";
        text += reason;
    }
    // With the same language and no reason, the result equals `fixed`.
    return text;
}
