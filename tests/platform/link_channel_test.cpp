// The channel between running copies, over real sockets in a private folder: two channels of
// this process stand for two copies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/link_channel.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::TempDir;

LinkRecordBytes Record(uint8_t fill) {
    LinkRecordBytes record;
    record.fill(fill);
    return record;
}

// A socket bound in the folder that sends hand-made datagrams, optionally claiming a uid.
class RawSender {
public:
    explicit RawSender(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~RawSender() {
        close(fd_);
        unlink(path_.c_str());
    }
    // -1 with errno when the kernel refused to send.
    ssize_t Send(const std::string& to, const std::string& bytes, const ucred* claimed = nullptr) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, to.c_str());
        iovec io{const_cast<char*>(bytes.data()), bytes.size()};
        msghdr message{};
        message.msg_name = &address;
        message.msg_namelen = sizeof address;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] = {};
        if (claimed) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_CREDENTIALS;
            c->cmsg_len = CMSG_LEN(sizeof(ucred));
            std::memcpy(CMSG_DATA(c), claimed, sizeof(ucred));
        }
        return sendmsg(fd_, &message, 0);
    }

private:
    std::string path_;
    int fd_;
};

std::string Datagram(uint32_t identifier, size_t recordBytes) {
    std::string bytes(4 + recordBytes, '\x5a');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(identifier >> (8 * i));
    return bytes;
}

TEST(LinkChannel, TwoCopiesExchangeARecordButNotWithThemselves) {
    TempDir dir;
    const std::string folder = dir.file("tarvel-link");
    LinkChannel a(folder), b(folder);
    ASSERT_TRUE(a.IsOpen());
    ASSERT_TRUE(b.IsOpen());
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(a.Broadcast(Record(7)), 1);
    const auto got = b.Receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, Record(7));
    EXPECT_FALSE(b.Receive());
    EXPECT_FALSE(a.Receive());  // a broadcast never reaches its sender
}

TEST(LinkChannel, OwnDatagramWrongIdentifierOrSizeAreDropped) {
    TempDir dir;
    const std::string folder = dir.file("tarvel-link");
    LinkChannel a(folder);
    ASSERT_TRUE(a.IsOpen());
    RawSender raw(folder + "/raw");
    // The channel's own address as sender: a datagram looped back to itself.
    {
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        std::strcpy(to.sun_path, a.SocketPath().c_str());
        const std::string bytes = Datagram(kLinkIdentifier, kLinkRecordBytes);
        // Sent through the channel's descriptor, so the kernel names the channel as sender.
        ASSERT_EQ(sendto(a.Descriptor(), bytes.data(), bytes.size(), 0,
                         reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(bytes.size()));
    }
    EXPECT_FALSE(a.Receive());
    for (const std::string& bytes :
         {Datagram(170172, kLinkRecordBytes), Datagram(kLinkIdentifier, kLinkRecordBytes - 1),
          Datagram(kLinkIdentifier, kLinkRecordBytes + 1)}) {
        ASSERT_GT(raw.Send(a.SocketPath(), bytes), 0);
        EXPECT_FALSE(a.Receive()) << bytes.size();
    }
    // The same bytes, well formed, pass: the drops above were for what they carried.
    ASSERT_GT(raw.Send(a.SocketPath(), Datagram(kLinkIdentifier, kLinkRecordBytes)), 0);
    EXPECT_TRUE(a.Receive());
}

TEST(LinkChannel, AnotherUsersDatagramIsDropped) {
    TempDir dir;
    const std::string folder = dir.file("tarvel-link");
    LinkChannel a(folder);
    ASSERT_TRUE(a.IsOpen());
    RawSender raw(folder + "/raw");
    const ucred other{getpid(), getuid() + 1000, getgid()};
    // Only a privileged sender may claim another uid; the kernel refuses it to everyone else.
    if (raw.Send(a.SocketPath(), Datagram(kLinkIdentifier, kLinkRecordBytes), &other) < 0)
        GTEST_SKIP() << "cannot claim another uid here";
    EXPECT_FALSE(a.Receive());
}

TEST(LinkChannel, FolderOthersCanEnterOrALinkIsRefused) {
    TempDir dir;
    const std::string open = dir.file("open");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    EXPECT_FALSE(LinkChannel(open).IsOpen());
    struct stat st;
    ASSERT_EQ(stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);  // left as it was found

    const std::string real = dir.file("real");
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    std::filesystem::create_directory_symlink(real, dir.file("link"));
    EXPECT_FALSE(LinkChannel(dir.file("link")).IsOpen());
}

TEST(LinkChannel, SocketsOfGoneCopiesAreRemoved) {
    TempDir dir;
    const std::string folder = dir.file("tarvel-link");
    LinkChannel a(folder);
    ASSERT_TRUE(a.IsOpen());
    std::string stale;
    {
        LinkChannel gone(folder);
        stale = gone.SocketPath();
    }
    // A copy that crashed leaves its socket file behind with nobody listening.
    {
        const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, stale.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    ASSERT_TRUE(std::filesystem::exists(stale));
    const std::string plain = folder + "/notes.txt";
    tq::test::WriteFileBytes(plain, "x");
    EXPECT_EQ(a.Broadcast(Record(1)), 0);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(plain));  // only sockets are ever removed
}

// Copies that do not read must not hold up the linked one's drag steps: a full queue misses the
// record at once. The bound is far above a send and far below one wait per idle copy.
TEST(LinkChannel, IdlePeersWithFullQueuesDoNotHoldABroadcast) {
    TempDir dir;
    const std::string folder = dir.file("tarvel-link");
    LinkChannel sender(folder), p1(folder), p2(folder), p3(folder);
    ASSERT_TRUE(sender.IsOpen() && p1.IsOpen() && p2.IsOpen() && p3.IsOpen());
    int filling = 0;
    while (sender.Broadcast(Record(1)) > 0) ASSERT_LT(++filling, 100000);
    ASSERT_GT(filling, 0);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sender.Broadcast(Record(2)), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(150));

    // A copy that reads again gets the newest record after what was queued.
    int queued = 0;
    while (p1.Receive()) ++queued;
    EXPECT_EQ(queued, filling);
    EXPECT_EQ(sender.Broadcast(Record(3)), 1);
    const auto newest = p1.Receive();
    ASSERT_TRUE(newest);
    EXPECT_EQ(*newest, Record(3));
    EXPECT_FALSE(p1.Receive());
}

TEST(LinkChannel, FolderUnderTheRuntimeFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(runtime && *runtime);
    EXPECT_EQ(LinkFolderPath(), std::string(runtime) + "/tarvel-link");
}

}  // namespace
