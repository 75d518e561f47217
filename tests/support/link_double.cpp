// The five link functions, scripted; see link_double.h.
