#pragma once
// One attribute of a DICOM record: its tag (element x 65536 + group, the order in which the two
// 16-bit words lie in a little-endian file), its value representation (first letter in the low
// byte) and its decoded value.
#include <cstdint>
#include <string>

constexpr uint32_t DicomTag(uint16_t group, uint16_t element) {
    return uint32_t{element} << 16 | group;
}

constexpr uint16_t DicomVr(char first, char second) {
    return static_cast<uint16_t>(static_cast<uint8_t>(first) | static_cast<uint8_t>(second) << 8);
}

// The item and delimiter tags that frame sequences and encapsulated pixel data.
constexpr uint32_t kDicomItem = DicomTag(0xFFFE, 0xE000);
constexpr uint32_t kDicomItemDelimiter = DicomTag(0xFFFE, 0xE00D);
constexpr uint32_t kDicomSequenceDelimiter = DicomTag(0xFFFE, 0xE0DD);

template <uint32_t Tag, uint16_t Vr, class T>
class CTag {
public:
    static constexpr uint32_t kTag = Tag;

    uint32_t tag = Tag;
    uint16_t vr = Vr;
    T value{};
};

template <uint32_t Tag, uint16_t Vr>
class CTagS : public CTag<Tag, Vr, std::string> {};
