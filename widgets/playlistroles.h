#pragma once

#include <Qt>

// The data a playlist row carries beyond Qt's own roles: the playlist model
// answers them and the card delegate reads them.
namespace PlaylistRole {
enum : int {
    // bool: the entry is an encrypted container.
    Container = Qt::UserRole,
    // qreal: how much of the entry was watched, 0 to 1; none when nothing is kept.
    Watched,
    // bool: the entry is a location on a server.
    Remote,
};
} // namespace PlaylistRole
