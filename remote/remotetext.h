#pragma once

// The catalogue keys of what a server did wrong, as a remote source fails
// its reads with them.
namespace remotetext {

inline constexpr char timeout[] = "remote.timeout";
inline constexpr char unreachable[] = "remote.unreachable";
inline constexpr char notFound[] = "remote.notFound";
inline constexpr char denied[] = "remote.denied";
// The server asks for a user name and password, or refused the ones given.
inline constexpr char credentials[] = "remote.credentials";
inline constexpr char rangeIgnored[] = "remote.rangeIgnored";
inline constexpr char changed[] = "remote.changed";
inline constexpr char badAnswer[] = "remote.badAnswer";
inline constexpr char tls[] = "remote.tls";
// A folder was asked for and the server lists none (it is no WebDAV server).
inline constexpr char notWebDav[] = "remote.notWebDav";

} // namespace remotetext
