// The Linux mark table with real processes: this binary started again with
// --hold NAME... adds a reference to each name, says "held", and on the
// line "release" deletes them again and says "released"; it ends at the
// end of its input (or when killed).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/NamedMark.h"

namespace {

std::string SelfPath;

int Hold(int argc, char** argv) {
    std::vector<os::MarkId> ids;
    for (int i = 2; i < argc; ++i) ids.push_back(os::SystemMarks().Add(argv[i]));
    std::cout << "held" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "release") continue;
        for (os::MarkId id : ids) os::SystemMarks().Delete(id);
        std::cout << "released" << std::endl;
    }
    return 0;
}

// A holder process, talked to through pipes.
class Holder {
public:
    explicit Holder(const std::vector<std::string>& names) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) std::abort();
        FPid = fork();
        if (FPid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            std::vector<char*> args{const_cast<char*>(SelfPath.c_str()), const_cast<char*>("--hold")};
            for (const std::string& n : names) args.push_back(const_cast<char*>(n.c_str()));
            args.push_back(nullptr);
            execv(SelfPath.c_str(), args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        FIn = in[1];
        FOut = out[0];
        Expect("held");
    }
    ~Holder() {
        if (FPid > 0) End();
    }
    void Release() {
        const char line[] = "release\n";
        ASSERT_EQ(write(FIn, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
        Expect("released");
    }
    // Ends the holder without letting it delete anything.
    void Kill() {
        kill(FPid, SIGKILL);
        Reap();
    }
    void End() {
        close(FIn);
        FIn = -1;
        Reap();
    }

private:
    void Expect(const std::string& word) {
        std::string line;
        char c;
        while (read(FOut, &c, 1) == 1 && c != '\n') line += c;
        ASSERT_EQ(line, word);
    }
    void Reap() {
        if (FIn >= 0) close(FIn);
        close(FOut);
        int status;
        waitpid(FPid, &status, 0);
        FPid = -1;
    }

    pid_t FPid = -1;
    int FIn = -1, FOut = -1;
};

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Each test gets a runtime directory of its own.
class NamedMarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/marktest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        FRuntime = tmpl;
        setenv("XDG_RUNTIME_DIR", FRuntime.c_str(), 1);
    }
    void TearDown() override {
        std::system(("rm -rf '" + FRuntime + "'").c_str());
        unsetenv("XDG_RUNTIME_DIR");
    }
    std::string MarkDir() const { return FRuntime + "/pelvorin-marks"; }

    os::MarkTable& Marks() { return os::SystemMarks(); }
    std::string FRuntime;
};

TEST_F(NamedMarkTest, AnotherProcessesMarkIsFoundWithoutRegardToCase) {
    EXPECT_EQ(Marks().Find("OnlyOneTitle"), 0u);
    Holder holder({"OnlyOneTitle"});
    EXPECT_NE(Marks().Find("OnlyOneTitle"), 0u);
    EXPECT_NE(Marks().Find("ONLYONEtitle"), 0u);
    EXPECT_EQ(Marks().Find("OnlyOneTitles"), 0u);
    EXPECT_EQ(Marks().Find("OnlyOneTitl"), 0u);
    EXPECT_EQ(Marks().Find("OnlyOneTitle\xc9"), 0u);
}

TEST_F(NamedMarkTest, MarkCountsEveryHolderAndGoesWithTheLast) {
    Holder first({"OnlyOneShared"});
    Holder second({"ONLYONESHARED"});
    first.Release();
    EXPECT_NE(Marks().Find("OnlyOneShared"), 0u);
    second.Release();
    EXPECT_EQ(Marks().Find("OnlyOneShared"), 0u);
    EXPECT_TRUE(Entries(MarkDir()).empty());
}

TEST_F(NamedMarkTest, ReferencesOfOneProcessAreCountedToo) {
    const os::MarkId a = Marks().Add("OnlyOneTwice");
    const os::MarkId b = Marks().Add("onlyonetwice");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Marks().Find("OnlyOneTwice"), a);
    Marks().Delete(a);
    EXPECT_EQ(Marks().Find("OnlyOneTwice"), a);
    Marks().Delete(a);
    EXPECT_EQ(Marks().Find("OnlyOneTwice"), 0u);
    // A delete beyond our own references drops nobody else's.
    Holder other({"OnlyOneTwice"});
    Marks().Delete(a);
    EXPECT_NE(Marks().Find("OnlyOneTwice"), 0u);
}

TEST_F(NamedMarkTest, KilledHolderDropsItsReference) {
    Holder survivor({"OnlyOneKilled"});
    Holder killed({"OnlyOneKilled", "OnlyOneAlone"});
    killed.Kill();
    EXPECT_NE(Marks().Find("OnlyOneKilled"), 0u);
    EXPECT_EQ(Marks().Find("OnlyOneAlone"), 0u);
    // The stale file is gone once it was met, and a new mark of that name works.
    EXPECT_EQ(Entries(MarkDir()).size(), 1u);
    Holder next({"OnlyOneAlone"});
    EXPECT_NE(Marks().Find("OnlyOneAlone"), 0u);
}

// A process of the same user that keeps an exclusive lock on a mark's file
// (flock -x FILE sleep 30) neither hangs a starting copy nor lets it in:
// the locked file is a mark, and Add gives up at once instead of waiting
// for the lock, adding no reference.
TEST_F(NamedMarkTest, AnExclusiveLockIsAMarkAndAddNeverWaitsForIt) {
    ASSERT_EQ(mkdir(MarkDir().c_str(), 0700), 0);
    const std::string file = MarkDir() + "/onlyonelocked";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t locker = fork();
    ASSERT_GE(locker, 0);
    if (locker == 0) {
        // flock(1) takes the lock, then runs the shell, which says so. In a
        // process group of its own: the lock goes with the whole group.
        setpgid(0, 0);
        dup2(ready[1], 1);
        close(ready[0]);
        execlp("flock", "flock", "-x", file.c_str(), "sh", "-c", "echo locked; exec sleep 30", nullptr);
        _exit(127);
    }
    close(ready[1]);
    char word[8] = {};
    ASSERT_EQ(read(ready[0], word, 7), 7);
    close(ready[0]);
    ASSERT_STREQ(word, "locked\n");

    EXPECT_NE(Marks().Find("OnlyOneLocked"), 0u) << "a file someone keeps locked is a mark";
    const os::MarkId added = Marks().Add("OnlyOneLocked");
    int status = 0;
    const pid_t ended = waitpid(locker, &status, WNOHANG);
    EXPECT_EQ(ended, 0) << "Add came back only when the lock was gone";
    EXPECT_EQ(added, 0u) << "Add took a reference on a file another process keeps locked";
    kill(-locker, SIGKILL);
    if (ended == 0) waitpid(locker, &status, 0);
    // The lock gone, the name works as any other.
    const os::MarkId later = Marks().Add("OnlyOneLocked");
    EXPECT_NE(later, 0u);
    Marks().Delete(later);
    EXPECT_EQ(Marks().Find("OnlyOneLocked"), 0u);
}

// Names made of what a title may hold: each is one file directly in the mark
// directory, nothing appears anywhere else, and names that differ (other
// than in letter case) are different marks.
TEST_F(NamedMarkTest, AnyNameIsOneFileInsideTheMarkDirectory) {
    const std::vector<std::string> names = {
        "OnlyOne/",          "OnlyOne..",          "OnlyOne../../x",      "OnlyOne/etc/passwd", "OnlyOne.",
        "OnlyOne%2F",        "OnlyOne%",           "OnlyOne\x01\x1f\x7f", "OnlyOne\t\n\r",      "OnlyOne\xc3\xa9\xff",
        "OnlyOne*?[]\\'\"$", std::string(80, '/'), std::string(80, '.'),
    };
    std::vector<os::MarkId> ids;
    for (const std::string& n : names) {
        ids.push_back(Marks().Add(n));
        EXPECT_NE(ids.back(), 0u) << n;
    }
    EXPECT_EQ(std::set<os::MarkId>(ids.begin(), ids.end()).size(), names.size());
    const std::set<std::string> files = Entries(MarkDir());
    EXPECT_EQ(files.size(), names.size());
    for (const std::string& f : files) {
        EXPECT_EQ(f.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-%ABCDEF"), std::string::npos) << f;
        struct stat st;
        ASSERT_EQ(lstat((MarkDir() + "/" + f).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }
    EXPECT_EQ(Entries(FRuntime), std::set<std::string>{"pelvorin-marks"});
    for (os::MarkId id : ids) Marks().Delete(id);
    EXPECT_TRUE(Entries(MarkDir()).empty());
}

TEST_F(NamedMarkTest, NamesThatCannotBeMarksAreRefused) {
    const std::vector<std::string> names = {"", std::string("\0OnlyOne", 8), std::string(256, 'a'),
                                            std::string(300, '.')};
    for (const std::string& n : names) {
        EXPECT_EQ(Marks().Add(n), 0u) << n.size();
        EXPECT_EQ(Marks().Find(n), 0u) << n.size();
    }
    EXPECT_TRUE(Entries(MarkDir()).empty());
    // The name ends at a NUL, as with the C calls.
    const os::MarkId id = Marks().Add(std::string("OnlyOneA\0B", 10));
    EXPECT_EQ(Marks().Find("onlyonea"), id);
    Marks().Delete(id);
}

// A mark directory that someone else could read, or that leads elsewhere,
// is not used.
TEST_F(NamedMarkTest, UnsafeMarkDirectoryIsRefused) {
    const std::string elsewhere = FRuntime + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), MarkDir().c_str()), 0);
    EXPECT_EQ(Marks().Add("OnlyOneLink"), 0u);
    EXPECT_TRUE(Entries(elsewhere).empty());
    ASSERT_EQ(unlink(MarkDir().c_str()), 0);

    ASSERT_EQ(mkdir(MarkDir().c_str(), 0755), 0);
    ASSERT_EQ(chmod(MarkDir().c_str(), 0755), 0);
    EXPECT_EQ(Marks().Add("OnlyOneOpen"), 0u);
    EXPECT_TRUE(Entries(MarkDir()).empty());
}

// Without a runtime folder the marks go to the user's cache folder, made
// 0700 when missing; nothing goes to a shared folder such as /tmp.
TEST_F(NamedMarkTest, WithoutRuntimeDirectoryTheCacheFolderIsUsed) {
    unsetenv("XDG_RUNTIME_DIR");
    const std::string cache = FRuntime + "/cache";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string name = "OnlyOneNoRuntime";
    const os::MarkId id = Marks().Add(name);
    ASSERT_NE(id, 0u) << Marks().Problem();
    EXPECT_EQ(Marks().Problem(), "");
    for (const std::string& dir : {cache, cache + "/pelvorin-marks"}) {
        struct stat st;
        ASSERT_EQ(lstat(dir.c_str(), &st), 0) << dir;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
        EXPECT_EQ(st.st_uid, getuid()) << dir;
    }
    EXPECT_EQ(Entries(cache + "/pelvorin-marks"), std::set<std::string>{"onlyonenoruntime"});
    {
        Holder other({name});
        other.Release();
    }
    EXPECT_EQ(Marks().Find(name), id);
    Marks().Delete(id);
    EXPECT_EQ(Marks().Find(name), 0u);
    unsetenv("XDG_CACHE_HOME");
}

// A place that cannot hold marks is named, with why.
TEST_F(NamedMarkTest, UnusablePlaceIsNamed) {
    ASSERT_EQ(mkdir(MarkDir().c_str(), 0777), 0);
    ASSERT_EQ(chmod(MarkDir().c_str(), 0777), 0);
    EXPECT_EQ(Marks().Add("OnlyOneNamed"), 0u);
    EXPECT_EQ(Marks().Problem(), MarkDir() + " is open to other users (mode 0777)");
    ASSERT_EQ(chmod(MarkDir().c_str(), 0700), 0);
    const os::MarkId id = Marks().Add("OnlyOneNamed");
    EXPECT_NE(id, 0u);
    EXPECT_EQ(Marks().Problem(), "");
    Marks().Delete(id);
}

}  // namespace

int main(int argc, char** argv) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    SelfPath = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : argv[0];
    if (argc >= 2 && std::string(argv[1]) == "--hold") return Hold(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
