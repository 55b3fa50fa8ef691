#pragma once
// "_REPS_" gives a count while the scope lasts, then what it gave before.
#include "model/generate/KeyWords.h"

class TRepsScope
{
public:
    TRepsScope(TKeyWords &keyWords, int reps)
        : m_keyWords(keyWords)
        , m_reps(keyWords.Reps)
        , m_enabled(keyWords.RepsEnabled)
    {
        keyWords.SetReps(reps);
    }
    ~TRepsScope()
    {
        m_keyWords.Reps = m_reps;
        m_keyWords.RepsEnabled = m_enabled;
    }
    TRepsScope(const TRepsScope &) = delete;
    TRepsScope &operator=(const TRepsScope &) = delete;

private:
    TKeyWords &m_keyWords;
    int m_reps;
    bool m_enabled;
};
