/*
 * Moves arguments, results and statuses between a script call and the session. The single session
 * holds one code and one message, written together, so a later status replaces an earlier one and
 * ClearStatus is simply code 0 with an empty message.
 */
#include "model/scriptapi/ScriptApiCall.h"

#include "model/Kzmsg.h"
#include "model/scriptapi/KzSession.h"

namespace kzApi {

QString TextArgument(interp::TProcParms &parms, int index)
{
    const std::string text = parms.GetParameter(index).GetAsString();
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

int IntegerArgument(interp::TProcParms &parms, int index)
{
    return parms.GetParameter(index).GetAsInteger();
}

void SetTextResult(interp::TProcParms &parms, const QString &text)
{
    // A character outside Latin-1 has no byte of its own and does not survive.
    const QByteArray bytes = text.toLatin1();
    parms.Result().SetAsString(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void ClearStatus()
{
    SetStatus(0, QString());
}

void SetStatus(int code, const QString &message)
{
    TScriptApiState &api = TKzSession::Instance().ScriptApi;
    api.Status = code;
    api.SetMessage(message);
}

void SetBadHandle(const QString &handle)
{
    SetStatus(8, kzmsg::LoadMessage(71) + handle);
}

void SetBadInLocName(const QString &name)
{
    SetStatus(9, kzmsg::LoadMessage(72) + name);
}

bool Duplicating()
{
    return TKzSession::Instance().KeyWords.Duplicating;
}

} // namespace kzApi
