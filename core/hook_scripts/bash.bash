# Brumlet bash hook: not written yet. Loading it does nothing.
