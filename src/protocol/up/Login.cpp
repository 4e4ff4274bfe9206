/*
 * Builds the login request in one of three forms chosen by edition code, signing most of them with
 * an MD5 over the IDs, a time stamp and a process-wide salt. GetUrl reads the edition code and
 * tick count and hands them to BuildUrl, which adds keys in a fixed order per form. BuildUrl calls
 * Signature with the very time stamp it writes, so hashcode and timestamp always match. The salt
 * is a mutex-guarded global shared by every Login object.
 */
#include "protocol/up/Login.h"

#include <mutex>
#include <utility>

#include "platform/Gbk.h"
#include "platform/Tick.h"
#include "protocol/up/UpQuery.h"
#include "util/Edition.h"
#include "util/Md5.h"
#include "util/SharedState.h"
#include "util/TextEscape.h"

namespace Kestrum::Velquin {
namespace {

// Guards g_salt, since SetSignatureSalt may replace it on one thread while another builds a
// signature.
std::mutex g_saltMutex;
// Starts as kDefaultSignatureSalt and afterwards holds whatever the latest SetSignatureSalt
// stored, for all Login objects.
std::string g_salt(Login::kDefaultSignatureSalt);

}  // namespace

Login::Login(std::string companyID, std::string operatorID, std::string password,
             std::string status, std::string productVersion, bool isHide, bool ssoLogin,
             std::string vcode, std::string onir, std::string token)
    : LMUpMessage(kCode),
      companyID_(std::move(companyID)),
      operatorID_(std::move(operatorID)),
      password_(std::move(password)),
      status_(std::move(status)),
      productVersion_(std::move(productVersion)),
      isHide_(isHide),
      ssoLogin_(ssoLogin),
      vcode_(std::move(vcode)),
      onir_(std::move(onir)),
      token_(std::move(token)) {}

void Login::SetSignatureSalt(std::string salt) {
    std::lock_guard lock(g_saltMutex);
    g_salt = std::move(salt);
}

std::string Login::GetSignatureSalt() {
    std::lock_guard lock(g_saltMutex);
    // Returns a copy taken under the lock, so a signature never reads a salt being replaced
    // midway.
    return g_salt;
}

std::string Login::GetUrl() const {
    // A fresh tick count on each call means two calls yield different timestamp and hashcode
    // values.
    return BuildUrl(GetEditionCode(), Platform::GetTickCount());
}

std::string Login::Signature(int edition, uint32_t timestamp) const {
    // For example, timestamp 123456 gives t "123456", so companyID "c1" and operatorID "op" sign
    // the text c1op123456 followed by the salt.
    const std::string t = std::to_string(timestamp);
    CMd5A md5;
    if (edition == Edition::kDravesh || (edition == Edition::kLumbrex && ssoLogin_)) {
        // The server hashes the IDs as their GBK bytes.
        return md5.MD5String(
            Platform::Utf8ToGbk(companyID_ + operatorID_ + t + GetSignatureSalt()));
    }
    // The kLumbrex password form is unsigned, so no hash is computed and hashcode would be empty.
    if (edition == Edition::kLumbrex) return {};
    // Every other edition also signs the password and passes the whole text through HttpEncodeUtf8
    // before hashing.
    return md5.MD5String(
        HttpEncodeUtf8(companyID_ + operatorID_ + password_ + t + GetSignatureSalt()));
}

std::string Login::BuildUrl(int edition, uint32_t timestamp) const {
    UpQuery query(UpQuery::kOperatorServer, kCode);
    // Only the exact text "1" suppresses the status key; any other value, even empty, is sent.
    const bool sendStatus = status_ != "1";

    if (edition == Edition::kDravesh) {
        query.Utf8("companyID", companyID_)
            .Utf8("operatorID", operatorID_)
            .Utf8("version", kVersion)
            .Decimal("timestamp", timestamp)
            .AsIs("hashcode", Signature(edition, timestamp));
        // kDravesh returns here, so it never sends password, status, vcode or onir.
        return query.Str();
    }

    if (edition == Edition::kLumbrex) {
        if (ssoLogin_) {
            // The single-sign-on form puts hashcode before timestamp, the reverse of the other
            // signed forms.
            query.AsIs("ssoLogin", "1")
                .Utf8("token", token_)
                .Utf8("companyID", companyID_)
                .Utf8("operatorID", operatorID_)
                .AsIs("hashcode", Signature(edition, timestamp))
                .Decimal("timestamp", timestamp);
        } else {
            query.Utf8("companyID", companyID_)
                .Utf8("operatorID", operatorID_)
                .Utf8("password", password_);
        }
        if (sendStatus) query.Utf8("status", status_);
        // isHide is added only in the kLumbrex forms.
        query.Utf8("version", kVersion)
            .Utf8("vcode", vcode_)
            .AsIs("onir", onir_)
            .Flag("isHide", isHide_);
        return query.Str();
    }

    query.Utf8("companyID", companyID_)
        .Utf8("operatorID", operatorID_)
        .Utf8("password", password_)
        .Decimal("timestamp", timestamp)
        .AsIs("hashcode", Signature(edition, timestamp));
    if (sendStatus) query.Utf8("status", status_);
    // The default form ends with ty=common and never sends isHide.
    query.Utf8("version", kVersion).Utf8("vcode", vcode_).AsIs("onir", onir_).AsIs("ty", "common");
    return query.Str();
}

}  // namespace Kestrum::Velquin
