// Carries the precompiled Qt header (korva_pch); no code of its own.
