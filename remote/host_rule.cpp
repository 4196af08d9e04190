/*
 * Decides by text comparison alone, with no name lookup, whether a Host value is accepted and
 * whether an Origin belongs to it. Both sides are put in small letters first; Allows drops the
 * port, SameOrigin keeps it.
 */
#include "remote/host_rule.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>

namespace tarvik::remote {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The name or address of a Host value, without its port; an IPv6 address loses its brackets.
std::string_view NameOf(std::string_view host) {
  if (host.starts_with('[')) {
    const std::size_t end = host.find(']');
    // "[::1]:9600" has its closing bracket at 4, so three characters from 1 give "::1". Without
    // the bracket the name is empty, which Allows refuses.
    return end == std::string_view::npos ? std::string_view() : host.substr(1, end - 1);
  }
  return host.substr(0, host.find(':'));
}

bool IsAddress(std::string_view name) {
  boost::system::error_code error;
  boost::asio::ip::make_address(std::string(name), error);
  return !error;
}

}  // namespace

HostRule::HostRule(std::string address, std::vector<std::string> names)
    : address_(std::move(address)) {
  for (const std::string& name : names)
    names_.push_back(Lower(name));
}

bool HostRule::Allows(std::string_view host) const {
  const std::string name = Lower(NameOf(host));
  if (name.empty()) return false;
  if (name == "localhost" || name == address_) return true;
  if (address_ == "0.0.0.0" && IsAddress(name)) return true;
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

bool HostRule::SameOrigin(std::string_view origin, std::string_view host) {
  return Lower(origin) == "http://" + Lower(host);
}

}  // namespace tarvik::remote
