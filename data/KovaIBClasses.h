#pragma once

#include <QString>

namespace crivex {

class IniFile;

// Keys of the host's ini file, section "General", that the connections read at every connect.
namespace TierKeys {
inline constexpr char Section[] = "General";
inline constexpr char WebServerActive[] = "WebServerActive";
inline constexpr char WebServerShowWait[] = "WebServerShowWait";
inline constexpr char URLBase[] = "URLBase";
inline constexpr char ProxyEnabled[] = "ProxyEnabled";
inline constexpr char ProxyHost[] = "ProxyHost";
inline constexpr char ProxyPorta[] = "ProxyPorta";
inline constexpr char ProxyUsuario[] = "ProxyUsuario";
inline constexpr char ProxySenha[] = "ProxySenha";
inline constexpr char WebServerCAFile[] = "WebServerCAFile";
inline constexpr char WebServerCompressed[] = "WebServerCompressed";
} // namespace TierKeys

// The web-server settings each connection owns. Active switches the connection to the web way:
// no database client connection, every statement sent to the server program at
// URL + "/" + WebServer.
struct TKovaMultiTierProps {
    bool Active = false;
    QString URL;
    QString WebServer = QStringLiteral("vidaveradudar.dll");
    QString AltWebServer = QStringLiteral("zelwebserver.exe"); // copied along, never addressed
    bool Compressed = false;
    QString ProxyHost;
    QString ProxyPass;
    int ProxyPort = 0;
    QString ProxyUser;
    bool UseProxy = false;
    bool ShowWait = false;
    // The trusted authorities (PEM) an https:// URL's certificate is checked against; empty for
    // the system's own store.
    QString CAFile;

    bool operator==(const TKovaMultiTierProps &) const = default;
};

// Overwrites every setting the ini file holds (Active, ShowWait, URL, UseProxy, ProxyHost,
// ProxyPort, ProxyUser, ProxyPass, CAFile, Compressed) with the file's value (CAFile relative to
// the file's folder), or with its default when the key or the whole file is missing. Compressed
// (WebServerCompressed) defaults to on unless URL names this machine (localhost, 127.x.x.x, ::1)
// or nothing: packed answers are several times smaller, which pays on any link, while on this
// machine packing and unpacking only cost time. WebServer and AltWebServer are not in the file and
// stay.
void LoadTierSettings(TKovaMultiTierProps &props, const IniFile &ini);

} // namespace crivex
