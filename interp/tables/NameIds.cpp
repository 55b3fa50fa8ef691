/*
 * Hands out numbers for names, cutting each name to nameLength before both lookup and insertion so
 * that Intern and Find agree.
 */
#include "interp/tables/NameIds.h"

namespace interp {

uint32_t TNameIds::Intern(std::string_view name)
{
    name = name.substr(0, std::min(name.size(), nameLength));
    const auto found = m_ids.find(name);
    if (found != m_ids.end())
        return found->second;
    // The count before insertion is the next number: the first name gets 0, and as nothing is
    // erased no number repeats.
    const auto id = uint32_t(m_ids.size());
    m_ids.emplace(std::string(name), id);
    return id;
}

int32_t TNameIds::Find(std::string_view name) const
{
    const auto found = m_ids.find(name.substr(0, std::min(name.size(), nameLength)));
    return found == m_ids.end() ? -1 : int32_t(found->second);
}

} // namespace interp
