#pragma once
// The channel between running copies of Tarvel on one desktop: each copy listens on a Unix
// datagram socket in a folder only its user can enter, and a broadcast sends one datagram to
// every other socket there. A datagram is the 32-bit identifier followed by the 176-byte link
// record. Only what the kernel vouches for is trusted: a datagram is taken when it is exactly
// that size, carries the identifier, comes from the same user (its credentials) and not from
// this channel itself; what the record holds is for the caller to check.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr uint32_t kLinkIdentifier = 170171;
inline constexpr size_t kLinkRecordBytes = 176;
inline constexpr size_t kLinkDatagramBytes = 4 + kLinkRecordBytes;

using LinkRecordBytes = std::array<uint8_t, kLinkRecordBytes>;

// $XDG_RUNTIME_DIR/tarvel-link, else "tarvel-link" inside Tarvel's private temporary folder;
// empty when neither base exists.
std::string LinkFolderPath();

// The folder, created 0700 when missing, when it is a real folder (no link) of this user that
// nobody else may enter or change; false otherwise (an existing folder is never altered).
bool PrepareLinkFolder(const std::string& folder);

class LinkChannel {
public:
    // Binds this channel's socket in `folder`; not open when the folder is refused or the
    // socket cannot be made.
    explicit LinkChannel(const std::string& folder = LinkFolderPath());
    ~LinkChannel();
    LinkChannel(const LinkChannel&) = delete;
    LinkChannel& operator=(const LinkChannel&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // For a notifier that waits for datagrams; -1 when not open.
    int Descriptor() const { return fd_; }
    const std::string& SocketPath() const { return path_; }

    // Sends the record to every other socket of the folder without waiting: a peer whose queue
    // is full misses it. Sockets nobody listens on any more are removed. Returns the peers
    // reached.
    int Broadcast(const LinkRecordBytes& record);

    // The next acceptable record waiting; datagrams that fail a check are dropped on the way.
    // Never blocks; nothing when no acceptable datagram is waiting.
    std::optional<LinkRecordBytes> Receive();

private:
    bool Open();

    std::string folder_;
    std::string path_;
    int fd_ = -1;
};
