/*
 * Passes fixed-size records between processes of one user over Unix datagram sockets, with the
 * folder itself as the list of peers. The constructor runs Open, which checks the folder, names
 * the socket file and binds it; on failure fd_ stays -1, path_ is emptied, and Broadcast and
 * Receive do nothing. Broadcast walks the folder and sends to the other sockets it finds there,
 * while Receive takes datagrams off its own queue until one passes the checks. Both rely on one
 * layout: four identifier bytes, then the record.
 */
#include "platform/link_channel.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/temp_folder.h"

namespace {

constexpr const char* kFolderName = "tarvel-link";

bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The path must fit together with its terminating null: sun_path has 108 bytes on Linux, so
    // 107 characters is the longest accepted.
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Only sockets of this user are ever sent to or removed.
bool IsOwnSocketFile(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid();
}

// Lowest byte first, whatever the machine's own order: 170171 is 0x000298BB and goes out as BB 98
// 02 00. GetIdentifier must read the same order.
void PutIdentifier(uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(kLinkIdentifier >> (8 * i));
}

uint32_t GetIdentifier(const uint8_t* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

std::string LinkFolderPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A variable that is set but empty counts as unset.
    std::string base = runtime && *runtime ? runtime : TarvelTempFolder();
    if (base.empty()) return {};
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + kFolderName;
}

bool PrepareLinkFolder(const std::string& folder) {
    if (folder.empty()) return false;
    // An existing folder is no failure here; the check below decides whether it may be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // Anyone who can write here could stand in for a peer or catch our records.
    struct stat st;
    // lstat does not follow a link, so a link to a proper folder is refused too. Mode 0755 fails
    // because 0755 & 077 leaves 055; 0700 leaves 0.
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

LinkChannel::LinkChannel(const std::string& folder) : folder_(folder) {
    if (!Open()) path_.clear();
}

bool LinkChannel::Open() {
    if (!PrepareLinkFolder(folder_)) return false;
    // Shared by the channels of this process, so that two of them in process 4321 get "4321-0" and
    // "4321-1" and not the same file.
    static std::atomic<unsigned> channelsMade{0};
    path_ = folder_ + "/" + std::to_string(getpid()) + "-" + std::to_string(channelsMade++);
    sockaddr_un address;
    if (!FillAddress(path_, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A copy that once had this process id is gone: its socket file is left over.
    if (IsOwnSocketFile(path_)) unlink(path_.c_str());
    // Switched on before the bind, so that no peer can find the socket while senders' credentials
    // are not yet asked for; Receive drops a datagram without them.
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    // Set only once the bind has succeeded: the destructor takes an fd_ of 0 or more as the sign
    // that the file at path_ is this channel's to remove.
    fd_ = fd;
    return true;
}

LinkChannel::~LinkChannel() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
}

int LinkChannel::Broadcast(const LinkRecordBytes& record) {
    if (fd_ < 0) return 0;
    uint8_t datagram[kLinkDatagramBytes];
    PutIdentifier(datagram);
    std::memcpy(datagram + 4, record.data(), record.size());
    DIR* dir = opendir(folder_.c_str());
    if (!dir) return 0;
    int reached = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string peer = folder_ + "/" + entry->d_name;
        sockaddr_un address;
        // The socket test also passes over "." and "..", which readdir lists as well.
        if (peer == path_ || !IsOwnSocketFile(peer) || !FillAddress(peer, address)) continue;
        // A copy that does not read (busy, or stopped in a debugger) must not slow every linked
        // drag step: its full queue misses this record, and it gets the next one it has room
        // for. Records describe a whole position, so a newer one replaces what was missed.
        const ssize_t sent = sendto(fd_, datagram, sizeof datagram, MSG_NOSIGNAL | MSG_DONTWAIT,
                                    reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // Counts datagrams the peer's queue accepted, not ones it has read. A refused connection
        // means that the file is there but no socket is bound to it; after other errors, such as a
        // full queue, the file stays.
        if (sent == static_cast<ssize_t>(sizeof datagram))
            ++reached;
        else if (sent < 0 && errno == ECONNREFUSED)
            unlink(peer.c_str());
    }
    closedir(dir);
    return reached;
}

std::optional<LinkRecordBytes> LinkChannel::Receive() {
    if (fd_ < 0) return std::nullopt;
    for (;;) {
        uint8_t datagram[kLinkDatagramBytes];
        sockaddr_un sender{};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec io{datagram, sizeof datagram};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // With MSG_TRUNC the call returns the datagram's real length even when the buffer is
        // shorter, so one of 300 bytes reports 300 and fails the size check below. An empty queue
        // is an error here and ends the loop.
        const ssize_t size = recvmsg(fd_, &message, MSG_DONTWAIT | MSG_TRUNC | MSG_CMSG_CLOEXEC);
        if (size < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        const ucred* credentials = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len == CMSG_LEN(sizeof(ucred)))
                credentials = reinterpret_cast<const ucred*>(CMSG_DATA(c));
        // The kernel has put the sender's address length in msg_namelen. A sender without a name
        // gives no path bytes, hence the 0 instead of a subtraction that would wrap; the path need
        // not end in a null, hence strnlen.
        const size_t nameBytes = message.msg_namelen > offsetof(sockaddr_un, sun_path)
                                     ? message.msg_namelen - offsetof(sockaddr_un, sun_path)
                                     : 0;
        const std::string senderPath(sender.sun_path, strnlen(sender.sun_path, nameBytes));
        if (size != static_cast<ssize_t>(kLinkDatagramBytes) || (message.msg_flags & MSG_TRUNC) ||
            !credentials || credentials->uid != getuid() || senderPath == path_ ||
            GetIdentifier(datagram) != kLinkIdentifier)
            continue;
        LinkRecordBytes record;
        std::memcpy(record.data(), datagram + 4, record.size());
        return record;
    }
}
