/*
 * Turns an address into the text key of its network: inet_pton parses it, the bits past the prefix
 * are zeroed, and inet_ntop writes it back, so the addresses of one network give the same key.
 * networkOf, holderOf and widerNetworksOf choose the prefix lengths for prefixOf.
 */
#include "server/Networks.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavrine::server {

std::string prefixOf(const std::string& address, int v6Bits, int v4Bits) {
  in6_addr v6{};
  in_addr v4{};
  auto keep = [](uint8_t* bytes, size_t size, int bits) {
    for (size_t i = 0; i < size; ++i) {
      const int left = bits - int(i) * 8;
      // For 20 bits, bytes 0 and 1 stay whole, byte 2 has 4 bits left and is masked with F0, and
      // the rest become 0.
      bytes[i] &= left >= 8 ? 0xff : left <= 0 ? 0 : uint8_t(0xff << (8 - left));
    }
  };
  if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && !IN6_IS_ADDR_V4MAPPED(&v6)) {
    keep(v6.s6_addr, 16, v6Bits);
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/" + std::to_string(v6Bits);
  }
  // A mapped address holds its IPv4 one in the last four bytes, so both spellings share a key.
  if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1) std::memcpy(&v4, &v6.s6_addr[12], 4);
  else if (::inet_pton(AF_INET, address.c_str(), &v4) != 1) return address;
  keep(reinterpret_cast<uint8_t*>(&v4), 4, v4Bits);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &v4, text, sizeof text);
  return v4Bits >= 32 ? std::string(text) : std::string(text) + "/" + std::to_string(v4Bits);
}

std::string networkOf(const std::string& address) { return prefixOf(address, 64, 32); }

std::string holderOf(const std::string& address) { return prefixOf(address, 48, 32); }

std::vector<std::string> widerNetworksOf(const std::string& address) {
  in6_addr v6{};
  if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1 || IN6_IS_ADDR_V4MAPPED(&v6)) return {};
  return {prefixOf(address, 48, 32), prefixOf(address, 32, 32)};
}

}  // namespace tavrine::server
