#include "core/trace/pcapng.h"

#include <cstddef>

namespace mvs::pcapng {
namespace {

constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescription = 0x00000001;
constexpr std::uint32_t kEnhancedPacket = 0x00000006;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;

constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kShbUserApplication = 4;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfTimeResolution = 9;
constexpr std::uint16_t kEpbFlags = 2;
constexpr unsigned char kMicroseconds = 6;

/// Block header and trailer: type, total length, ..., total length.
constexpr std::size_t kBlockOverhead = 12;
/// The smallest a block can be, and the largest this reader takes.
constexpr std::size_t kMaxBlock = std::size_t{16} << 20U;

void put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFFU));
    out.push_back(static_cast<char>(value >> 8U));
}

void put32(Bytes& out, std::uint32_t value) {
    for (unsigned shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

void padTo4(Bytes& out) {
    while (out.size() % 4 != 0) {
        out.push_back('\0');
    }
}

void putOption(Bytes& body, std::uint16_t code, std::string_view value) {
    put16(body, code);
    put16(body, static_cast<std::uint16_t>(value.size()));
    body.append(value);
    padTo4(body);
}

void putEndOfOptions(Bytes& body) {
    put16(body, kEndOfOptions);
    put16(body, 0);
}

/// A whole block around `body`, which is already a multiple of 4 bytes long.
Bytes block(std::uint32_t type, const Bytes& body) {
    const auto total = static_cast<std::uint32_t>(body.size() + kBlockOverhead);
    Bytes out;
    out.reserve(total);
    put32(out, type);
    put32(out, total);
    out += body;
    put32(out, total);
    return out;
}

std::uint32_t get32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8U * i);
    }
    return value;
}

std::uint16_t get16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(
        static_cast<unsigned char>(bytes[at]) |
        (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8U));
}

struct Interface {
    std::uint16_t linkType = 0;
    std::string name;
};

/// Walks the options of a block body from `at` and calls onOption(code, value) for each.
template <typename OnOption>
void readOptions(std::string_view body, std::size_t at, OnOption onOption) {
    while (at + 4 <= body.size()) {
        const std::uint16_t code = get16(body, at);
        const std::uint16_t length = get16(body, at + 2);
        at += 4;
        if (code == kEndOfOptions || at + length > body.size()) {
            return;
        }
        onOption(code, body.substr(at, length));
        at += (length + 3U) & ~std::size_t{3};
    }
}

}  // namespace

Bytes sectionHeaderBlock(std::string_view application) {
    Bytes body;
    put32(body, kByteOrderMagic);
    put16(body, 1);            // major version
    put16(body, 0);            // minor version
    put32(body, 0xFFFFFFFFU);  // section length: not given
    put32(body, 0xFFFFFFFFU);
    putOption(body, kShbUserApplication, application);
    putEndOfOptions(body);
    return block(kSectionHeader, body);
}

Bytes interfaceDescriptionBlock(std::uint16_t linkType, std::string_view name) {
    Bytes body;
    put16(body, linkType);
    put16(body, 0);  // reserved
    put32(body, 0);  // no snap length
    putOption(body, kIfName, name);
    putOption(body, kIfTimeResolution,
              std::string_view(reinterpret_cast<const char*>(&kMicroseconds), 1));
    putEndOfOptions(body);
    return block(kInterfaceDescription, body);
}

Bytes enhancedPacketBlock(std::uint32_t interfaceId, std::uint64_t micros, Direction direction,
                          std::string_view data) {
    Bytes body;
    put32(body, interfaceId);
    put32(body, static_cast<std::uint32_t>(micros >> 32U));
    put32(body, static_cast<std::uint32_t>(micros & 0xFFFFFFFFU));
    put32(body, static_cast<std::uint32_t>(data.size()));
    put32(body, static_cast<std::uint32_t>(data.size()));
    body.append(data);
    padTo4(body);
    if (direction != Direction::Unknown) {
        Bytes flags;
        put32(flags, static_cast<std::uint32_t>(direction));
        putOption(body, kEpbFlags, flags);
        putEndOfOptions(body);
    }
    return block(kEnhancedPacket, body);
}

ReadResult readPackets(std::string_view file) {
    ReadResult result;
    std::vector<Interface> interfaces;
    std::size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < kBlockOverhead) {
            result.error = "the file ends inside a block";
            return result;
        }
        const std::uint32_t type = get32(file, at);
        const std::uint32_t total = get32(file, at + 4);
        if (total < kBlockOverhead || total % 4 != 0 || total > kMaxBlock ||
            total > file.size() - at || get32(file, at + total - 4) != total) {
            result.error = "a block that does not hold together at byte " + std::to_string(at);
            return result;
        }
        const std::string_view body = file.substr(at + 8, total - kBlockOverhead);
        if (type == kSectionHeader) {
            if (body.size() < 16 || get32(body, 0) != kByteOrderMagic) {
                result.error = "not a little-endian pcapng section";
                return result;
            }
            interfaces.clear();
        } else if (type == kInterfaceDescription && body.size() >= 8) {
            Interface interface {
                get16(body, 0), {}
            };
            readOptions(body, 8, [&interface](std::uint16_t code, std::string_view value) {
                if (code == kIfName) {
                    interface.name = std::string(value);
                }
            });
            interfaces.push_back(std::move(interface));
        } else if (type == kEnhancedPacket && body.size() >= 20) {
            Packet packet;
            packet.interfaceId = get32(body, 0);
            packet.micros = (std::uint64_t{get32(body, 4)} << 32U) | get32(body, 8);
            const std::uint32_t captured = get32(body, 12);
            if (packet.interfaceId >= interfaces.size() || captured > body.size() - 20) {
                result.error =
                    "a packet block that does not hold together at byte " + std::to_string(at);
                return result;
            }
            packet.linkType = interfaces[packet.interfaceId].linkType;
            packet.interfaceName = interfaces[packet.interfaceId].name;
            packet.data = Bytes(body.substr(20, captured));
            readOptions(body, 20 + ((captured + 3U) & ~std::uint32_t{3}),
                        [&packet](std::uint16_t code, std::string_view value) {
                            if (code == kEpbFlags && value.size() == 4) {
                                const std::uint32_t bits = get32(value, 0) & 3U;
                                packet.direction =
                                    bits == 3U ? Direction::Unknown : static_cast<Direction>(bits);
                            }
                        });
            result.packets.push_back(std::move(packet));
        }
        at += total;
    }
    return result;
}

}  // namespace mvs::pcapng
