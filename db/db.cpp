// placeholder so the library has a source until the database layer lands
