#include "library/ListSignature.h"
#include "library/SkitFormats.h"
#include "tests/TestFiles.h"
#include "tests/library/TestSigning.h"
#include "tests/tools/PakToolRun.h"
#include "tools/paktool/PakToolCommands.h"

#include <gtest/gtest.h>

#include <filesystem>

using testing_files::ReadFile;
using testing_files::ScratchFolder;
using testing_files::WriteFile;

namespace {

const char* const kManifest = R"({
    "listUrl": "http://example.com/list.syn",
    "skits": [
        {"id": 1, "name": "Hello", "fileName": "hello.gif", "url": "http://example.com/hello.gif",
         "sha256": "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"id": 2, "name": "Winter", "fileName": "winter.gif", "url": "http://example.com/winter.gif",
         "description": "Snow", "keyText": "http://example.com/more"},
        {"id": 3, "name": "Gone", "fileName": "gone.gif", "url": "http://example.com/gone.gif"}
    ]})";

class KeyCommandsTest : public ::testing::Test {
protected:
    KeyCommandsTest() {
        std::filesystem::create_directory(movies_);
        WriteFile(movies_ + "/hello.gif", "not the movie the manifest's digest names");
        WriteFile(movies_ + "/winter.gif", "a winter movie");
        WriteFile(folder_ / "manifest.json", kManifest);
        const PakToolOutcome made = PakTool({"make-sync", folder_ / "manifest.json", list_, "--movies", movies_});
        EXPECT_EQ(made.out, "Made " + list_ + " with 3 skits, 2 with a movie digest\n") << made.err;
        WriteFile(testKey_, EncodeBase64(TestPublicKey(1)) + "\n");
    }

    PakToolOutcome Verify(const std::string& list, const std::string& key) {
        return PakTool({"verify", list, "--key", key});
    }

    std::vector<std::uint8_t> Read(const std::string& list, PakType type, std::int32_t id) {
        PakArchive pak;
        pak.Open(list, false, nullptr, sys::kGenericRead);
        return pak.Find(type, id) >= 0 ? pak.Read(type, id) : std::vector<std::uint8_t>();
    }

    ScratchFolder folder_;
    std::string movies_ = folder_ / "movies";
    std::string list_ = folder_ / "list.syn";
    std::string testKey_ = folder_ / "test.pub";
};

const std::string kMismatch = "paktool: The skit list's signature does not match.\n";

} // namespace

TEST_F(KeyCommandsTest, TheManifestsDigestOrTheMoviesFolderGivesTheHash) {
    const sys::Sha256Digest fromManifest = sys::Sha256Of({'a', 'b', 'c'});
    EXPECT_EQ(Read(list_, kPakHASH, 1), std::vector<std::uint8_t>(fromManifest.begin(), fromManifest.end()));
    const std::string winter = "a winter movie";
    const sys::Sha256Digest fromFile = sys::Sha256Of({winter.begin(), winter.end()});
    EXPECT_EQ(Read(list_, kPakHASH, 2), std::vector<std::uint8_t>(fromFile.begin(), fromFile.end()));
    EXPECT_TRUE(Read(list_, kPakHASH, 3).empty());

    const PakToolOutcome noFolder =
        PakTool({"make-sync", folder_ / "manifest.json", folder_ / "other.syn", "--movies", folder_ / "none"});
    EXPECT_EQ(noFolder.err, "paktool: The movies folder " + (folder_ / "none") + " is not there.\n");
}

TEST_F(KeyCommandsTest, AChangedByteInAnySignedPartBreaksTheSignature) {
    SignListForTests(list_, 1);
    ASSERT_EQ(Verify(list_, testKey_).out, "good\n");
    const SyncHeader header = ReadSyncHeader(Read(list_, kPakSYNC, 1));
    const SkitRecord skit = ReadSkitDescription(Read(list_, kPakSKIT, 2));
    const struct {
        const char* part;
        PakType type;
        std::int32_t id;
        std::size_t at;
    } parts[] = {
        {"the list's header", kPakSYNC, 1, 8},
        {"the list's address", kPakPSTR, header.listUrl.id, 0},
        {"a skit", kPakSKIT, 2, 9},
        {"a skit's name", kPakPSTR, skit.name.id, 0},
        {"a skit's file name", kPakPSTR, skit.fileName.id, 0},
        {"a skit's description", kPakPSTR, skit.description.id, 0},
        {"a skit's address", kPakPSTR, skit.url.id, 0},
        {"a skit's key text", kPakPSTR, skit.keyText.id, 0},
        {"a movie digest", kPakHASH, 2, 31},
    };
    int copies = 0;
    for (const auto& row : parts) {
        // A new copy each time: the MinGW library refuses to copy over a file.
        const std::string changed = folder_ / ("changed" + std::to_string(++copies) + ".syn");
        std::filesystem::copy_file(list_, changed);
        {
            PakArchive pak;
            pak.Open(changed, false, nullptr, sys::kGenericRead | sys::kGenericWrite);
            std::vector<std::uint8_t> bytes = pak.Read(row.type, row.id);
            bytes.at(row.at) ^= 1;
            pak.Write(row.type, row.id, 0, 0, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            pak.Close();
        }
        const PakToolOutcome outcome = Verify(changed, testKey_);
        EXPECT_EQ(outcome.status, 1) << row.part;
        EXPECT_EQ(outcome.err, kMismatch) << row.part;
    }

    // The same content in another pak: other offsets, another order, scrambled.
    const ScrambleProgram scramble = ParseScrambleProgram("1DA5000000000000");
    RewritePakForTests(list_, folder_ / "rewritten.syn", &scramble);
    EXPECT_EQ(Verify(folder_ / "rewritten.syn", testKey_).out, "good\n");
}

TEST_F(KeyCommandsTest, VerifySaysWhyAListIsNotGood) {
    WriteFile(folder_ / "bad.pub", "not a key\n");
    EXPECT_EQ(Verify(list_, testKey_).err, "paktool: The skit list is not signed.\n");
    SignListForTests(list_, 2);
    EXPECT_EQ(Verify(list_, testKey_).err, kMismatch);
    EXPECT_EQ(Verify(list_, folder_ / "bad.pub").err,
              "paktool: " + (folder_ / "bad.pub") +
                  " holds no public key: one line of base64 of a P-256 SubjectPublicKeyInfo, as paktool keygen "
                  "writes it.\n");
    EXPECT_EQ(Verify(folder_ / "none.syn", testKey_).err,
              "paktool: The skit list " + (folder_ / "none.syn") + " is not there.\n");
    {
        PakArchive pak;
        pak.Open(list_, false, nullptr, sys::kGenericRead | sys::kGenericWrite);
        pak.Write(kPakHASH, 2, 0, 0, std::string(31, 'h').data(), 31);
        pak.Close();
    }
    EXPECT_EQ(Verify(list_, testKey_).err, "paktool: The movie digest of skit 2 of the skit list is not 32 bytes.\n");
}

#if defined(_WIN32)

TEST_F(KeyCommandsTest, TheWindowsPaktoolLeavesKeysAndSigningToTheLinuxOne) {
    const std::string need = "paktool: Making keys and signing need the Linux paktool; this one only verifies.\n";
    EXPECT_EQ(PakTool({"keygen", folder_ / "a.pem", folder_ / "a.pub"}).err, need);
    EXPECT_EQ(PakTool({"sign", list_, "--key", folder_ / "a.pem"}).err, need);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "a.pem"));
}

#else

TEST_F(KeyCommandsTest, KeygenSignAndVerifyGoRoundAndASecondKeyAddsASignature) {
    const std::string privateKey = folder_ / "author.pem";
    const std::string publicKey = folder_ / "author.pub";
    ASSERT_EQ(PakTool({"keygen", privateKey, publicKey}).status, 0);
    EXPECT_EQ(std::filesystem::status(privateKey).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadFile(privateKey).rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
    const std::string line = ReadFile(publicKey);
    EXPECT_TRUE(DecodeListKey(line).has_value());
    EXPECT_EQ(line.back(), '\n');

    const PakToolOutcome again = PakTool({"keygen", privateKey, folder_ / "other.pub"});
    EXPECT_EQ(again.err, "paktool: " + privateKey + " is already there; use --force to replace it.\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "other.pub"));
    EXPECT_EQ(ReadFile(publicKey), line);
    ASSERT_EQ(PakTool({"keygen", privateKey, publicKey, "--force"}).status, 0);
    EXPECT_NE(ReadFile(publicKey), line);

    EXPECT_EQ(PakTool({"sign", list_, "--key", privateKey}).out, "Signed " + list_ + " (SIGN 1)\n");
    EXPECT_EQ(Verify(list_, publicKey).out, "good\n");
    EXPECT_EQ(Verify(list_, testKey_).err, kMismatch);

    // The same key again replaces its signature; another key adds its own, and either key trusts the list.
    EXPECT_EQ(PakTool({"sign", list_, "--key", privateKey}).out, "Signed " + list_ + " (SIGN 1)\n");
    EXPECT_TRUE(Read(list_, kPakSIGN, 2).empty());
    SignListForTests(list_, 1);
    EXPECT_EQ(Verify(list_, publicKey).out, "good\n");
    EXPECT_EQ(Verify(list_, testKey_).out, "good\n");
    EXPECT_EQ(PakTool({"sign", list_, "--key", privateKey}).out, "Signed " + list_ + " (SIGN 1)\n");
    EXPECT_FALSE(Read(list_, kPakSIGN, 2).empty());

    // A key that is no private key leaves the list as it was.
    const std::string before = ReadFile(list_);
    const PakToolOutcome wrongKey = PakTool({"sign", list_, "--key", publicKey});
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_EQ(wrongKey.err,
              "paktool: " + publicKey +
                  " holds no P-256 private key in PEM without a passphrase (paktool keygen makes one).\n");
    EXPECT_EQ(ReadFile(list_), before);
}

#endif
