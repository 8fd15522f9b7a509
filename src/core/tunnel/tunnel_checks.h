#pragma once

// What the tunnel back-end sends that ends up in a command or before the system's opener is
// checked here first: a back-end must not be able to write a command the user runs as
// administrator, nor make the app open a program.

#include <QString>

namespace quenra {

// The most characters a cloudflared tunnel token may have (real ones are a few hundred).
inline constexpr int kMaxTunnelTokenLength = 4096;

// Why token is not of the form cloudflared's tunnel tokens have (base64url characters, '.' and
// '=' only, not starting with '-', at most kMaxTunnelTokenLength characters), or an empty text.
QString tunnelTokenProblem(const QString &token);

// The message shown in place of a token that was refused.
QString refusedTokenText(const QString &problem);

// Why address must not be handed to the system's opener (only https, or http to this machine,
// is opened), or an empty text.
QString browserAddressProblem(const QString &address);

} // namespace quenra
