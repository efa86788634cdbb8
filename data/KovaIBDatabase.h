#pragma once

#include "data/IBComponents.h"
#include "data/KovaIBClasses.h"

namespace crivex {

// The system's connection: direct (a Firebird attachment) or, when KovaMultiTierProps.Active is
// on, through the web server program, where connecting means at most one login request. The
// web settings are reloaded from the host's ini file at every connect (UseRegProps).
class TKovaIBDatabase : public TIBDatabase {
public:
    TKovaIBDatabase();
    ~TKovaIBDatabase() override; // disconnects first, in either mode

    bool UseRegProps() const { return useRegProps_; }
    void setUseRegProps(bool on) { useRegProps_ = on; }
    // In web mode: validate the credentials with a login request at connect. Off: nothing is
    // sent and the connection counts as connected.
    bool AlwaysConnected() const { return alwaysConnected_; }
    void setAlwaysConnected(bool on) { alwaysConnected_ = on; }
    TKovaMultiTierProps &KovaMultiTierProps() { return *props_; }
    const TKovaMultiTierProps &KovaMultiTierProps() const { return *props_; }

    bool webMode() const { return props_->Active; }

    // Reads the settings from the host's ini file (ZEL_INI, else ZEL.ini in the host folder).
    void LoadTierSettings();

    // The URL of a request to the server program: URL + "/" + WebServer + "/" + path.
    static QString serverAddress(const TKovaMultiTierProps &props, const QString &path);

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    bool GetConnected() const override;

private:
    bool useRegProps_ = true;
    bool alwaysConnected_ = false;
    bool webConnected_ = false;
    std::unique_ptr<TKovaMultiTierProps> props_;
};

// The system's transaction: in web mode (its DefaultDatabase a TKovaIBDatabase in web mode) it
// never becomes active and StartTransaction and Commit do nothing; in direct mode it is the
// plain transaction, except that Active := value connects a closed TKovaIBDatabase first.
class TKovaIBTransaction : public TIBTransaction {
public:
    TKovaIBTransaction();
    ~TKovaIBTransaction() override;

    void StartTransaction() override;
    void Commit() override;
    void setActive(bool on) override;
    bool Active() const override;

    bool webMode() const;
};

} // namespace crivex
