#pragma once

// Sets a flag for its lifetime and clears it afterwards, also when the step fails: a flag left set
// (PageHost::Updating) would keep the editors' handlers still for good.

namespace dv {

class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

} // namespace dv
