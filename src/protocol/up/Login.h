#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/up/LMUpMessage.h"

namespace Kestrum::Velquin {

// The login request (a GET; the answer is the login receipt). Its form depends on the
// edition code: edition 5 sends IDs, version, time stamp and signature only; edition 6 sends
// a single-sign-on form (token, signature) or a password form without signature; every other
// edition sends the password form signed over the password too. The login runner makes one
// per request step and never posts it to a channel.
class Login : public LMUpMessage {
public:
    static constexpr int32_t kCode = 301;
    // The protocol version every form sends (not the product version).
    static constexpr std::string_view kVersion = "6.6";
    // The built-in default of the signature salt; the settings may replace it.
    static constexpr std::string_view kDefaultSignatureSalt = "q7#Tz!mK2^wR9&vB4%xN";

    // password: as the login runner gives it (the login window's scrambled form);
    // status: the initial status as decimal text; onir: "0" from the login window, "1" for
    // a relogin, sent as it is.
    Login(std::string companyID, std::string operatorID, std::string password, std::string status,
          std::string productVersion, bool isHide, bool ssoLogin, std::string vcode,
          std::string onir, std::string token);

    // The request for the edition code in force, with a fresh time stamp on every call.
    std::string GetUrl() const override;

    // The request for the given edition code and time stamp (milliseconds, low 32 bits).
    std::string BuildUrl(int edition, uint32_t timestamp) const;

    // The MD5 signature ("hashcode") for the given edition and time stamp; empty for the
    // edition-6 password form, which is not signed.
    std::string Signature(int edition, uint32_t timestamp) const;

    // The salt of the signature. Safe to call from any thread.
    static void SetSignatureSalt(std::string salt);
    static std::string GetSignatureSalt();

    const std::string& GetCompanyID() const { return companyID_; }
    const std::string& GetOperatorID() const { return operatorID_; }
    const std::string& GetPassword() const { return password_; }
    const std::string& GetStatus() const { return status_; }
    const std::string& GetProductVersion() const { return productVersion_; }
    bool IsHide() const { return isHide_; }
    bool IsSsoLogin() const { return ssoLogin_; }
    const std::string& GetVcode() const { return vcode_; }
    const std::string& GetOnir() const { return onir_; }
    const std::string& GetToken() const { return token_; }

private:
    std::string companyID_;
    std::string operatorID_;
    std::string password_;
    std::string status_;
    std::string productVersion_;
    bool isHide_ = false;
    bool ssoLogin_ = false;
    std::string vcode_;
    std::string onir_;
    std::string token_;
};

}  // namespace Kestrum::Velquin
