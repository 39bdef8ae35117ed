#pragma once

#include <QString>

namespace cnm {

// The fixed identities of a module's classic and managed servers.
struct ServerIdentity {
    QString classicGuid;
    QString classicProgId;
    QString managedGuid;
    QString managedProgId;
    QString publicKeyToken;
};

// The values behind this module's five server identities: the client asks for these classes,
// the in-process and the network server answer them.
inline constexpr char16_t ModuleClassicGUID[] = u"{6C2B9F4E-3A71-4D58-9E0B-1F8A2C7D4E35}";
inline constexpr char16_t ModuleClassicProgID[] = u"ZNmRuvel.ZNmRuvelDmr";
inline constexpr char16_t ModuleManagedGUID[] = u"{A4E81C3D-92B7-4F06-8D5A-3B6C0E9F7A12}";
inline constexpr char16_t ModuleManagedProgID[] = u"ZNmRuvelBD.ZNmRuvel";
inline constexpr char16_t ModulePublicKeyToken[] = u"c1d7e94f0b2a6358";

inline ServerIdentity ModuleServerIdentity() {
    return {QString::fromUtf16(ModuleClassicGUID), QString::fromUtf16(ModuleClassicProgID),
            QString::fromUtf16(ModuleManagedGUID), QString::fromUtf16(ModuleManagedProgID),
            QString::fromUtf16(ModulePublicKeyToken)};
}

} // namespace cnm
